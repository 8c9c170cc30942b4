#pragma once

#include "store/Database.h"

#include <functional>

class QWidget;

namespace vexlor::desktop {

// Runs `work` with a connection of its own on another thread while the window, disabled meanwhile, keeps
// painting; returns when it is done and throws its error again on the calling thread. For the journal
// statements that read or delete a big part of a journal.
void RunOffTheWindow(QWidget* window, const std::function<void(Database&)>& work);

} // namespace vexlor::desktop
