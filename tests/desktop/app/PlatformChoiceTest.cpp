// The platform the program asks Qt for, so that the arrival popup can be placed.

#include "desktop/app/PlatformChoice.h"

#include <QtTest>

using namespace vexlor::desktop;

class PlatformChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void waylandSessionsStartOnXWaylandWhenTheyCan() {
        QCOMPARE(PreferredPlatform(nullptr, "wayland-0", ":0"), std::string("xcb"));
        QCOMPARE(PreferredPlatform(nullptr, "wayland-0", nullptr), std::string()); // no XWayland
        QCOMPARE(PreferredPlatform(nullptr, "wayland-0", ""), std::string());
        QCOMPARE(PreferredPlatform("wayland", "wayland-0", ":0"), std::string()); // the user's choice
        QCOMPARE(PreferredPlatform(nullptr, nullptr, ":0"), std::string());       // plain X11
    }
};

QTEST_APPLESS_MAIN(PlatformChoiceTest)
#include "PlatformChoiceTest.moc"
