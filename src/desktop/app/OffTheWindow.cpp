#include "desktop/app/OffTheWindow.h"

#include "desktop/app/UiThread.h"
#include "store/StoreLocation.h"

namespace vexlor::desktop {

void RunOffTheWindow(QWidget* window, const std::function<void(Database&)>& work) {
    // The operator's input waits: nothing of the window may start another statement meanwhile.
    RunBesideEventLoop(
        window,
        [&work] {
            Database db = OpenStore();
            work(db);
        },
        QEventLoop::ExcludeUserInputEvents);
}

} // namespace vexlor::desktop
