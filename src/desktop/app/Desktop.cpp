#include "desktop/app/Desktop.h"

#include "base/ExceptionLog.h"
#include "base/InstanceSlots.h"
#include "base/Version.h"
#include "desktop/about/FormAbout.h"
#include "desktop/app/Application.h"
#include "desktop/app/DesktopOperator.h"
#include "desktop/lists/FormList.h"
#include "desktop/lists/FormLoadSave.h"
#include "desktop/main/FormMain.h"

#include <cstdio>

namespace vexlor::desktop {

Desktop::Desktop(Operator& op) {
    m_main = std::make_unique<FormMain>(op);
    m_picker = std::make_unique<FormLoadSave>(op, m_main.get());
    m_lists = std::make_unique<FormList>(m_main->Store(), op, m_main.get());
    m_about = std::make_unique<FormAbout>(m_main.get());
    // The dialogs are children of the main window (centred on it, closed with it); the unique_ptrs
    // release them before the main window goes.
    m_main->picker = [this](PickerMode mode, const std::vector<std::string>& names,
                            const std::string& current) { return m_picker->Pick(mode, names, current); };
    m_main->manageLists = [this](const std::string& currentName) { return m_lists->Run(currentName); };
    m_main->showAbout = [this] { m_about->exec(); };
}

Desktop::~Desktop() {
    m_about.reset();
    m_lists.reset();
    m_picker.reset();
    m_main.reset();
}

std::optional<int> ClaimSlotOrRefuse(Operator& op) {
    if (auto slot = ClaimInstanceNumber())
        return slot;
    // Also said on the terminal, for a start from a script.
    std::fprintf(stderr, "%s\n", InstanceLimitMessage().c_str());
    op.ShowMessage(InstanceLimitMessage(), kCaptionWarning, MessageIcon::Error);
    return std::nullopt;
}

int RunDesktop(int argc, char** argv) {
    SetExceptionTracking(true);
    int status = 0;
    {
        Application app(argc, argv);
        Application::setApplicationName(QString::fromUtf8(kApplicationTitle));
        DesktopOperator op;
        if (!ClaimSlotOrRefuse(op)) {
            status = 1;
        } else {
            Desktop desktop(op);
            op.SetParent(&desktop.Main());
            desktop.Main().show();
            status = Application::exec();
        }
    }
    SetExceptionTracking(false);
    return status;
}

} // namespace vexlor::desktop
