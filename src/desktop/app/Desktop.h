#pragma once

#include "base/Operator.h"

#include <memory>
#include <optional>

namespace vexlor::desktop {

class FormAbout;
class FormList;
class FormLoadSave;
class FormMain;

// The program's windows, created once in their fixed order (main window first) and wired together:
// the main window's list commands open the picker, the list management window and the about box.
class Desktop {
public:
    explicit Desktop(Operator& op);
    ~Desktop();

    FormMain& Main() { return *m_main; }
    FormLoadSave& Picker() { return *m_picker; }
    FormList& Lists() { return *m_lists; }
    FormAbout& About() { return *m_about; }

private:
    std::unique_ptr<FormMain> m_main;
    std::unique_ptr<FormLoadSave> m_picker;
    std::unique_ptr<FormList> m_lists;
    std::unique_ptr<FormAbout> m_about;
};

// Claims the lowest free instance slot; when all are taken, shows the instance-limit box (caption
// "Внимание", error icon) and gives nothing.
std::optional<int> ClaimSlotOrRefuse(Operator& op);

// The whole program: exception tracking, the application object, the slot, the windows, the event loop.
int RunDesktop(int argc, char** argv);

} // namespace vexlor::desktop
