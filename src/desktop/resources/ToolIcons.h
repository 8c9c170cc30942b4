#pragma once

#include <QIcon>
#include <QString>

namespace vexlor::desktop {

// The program's own toolbar and button pictures, drawn as simple shapes at 16 x 16 and 32 x 32 pixels:
// "new", "load", "save", "import", "export", "clear", "addRow", "delRow", "addCol", "delCol", "check",
// "start", "sendLog", "receiveOn", "receiveOff", "receivedLog", "rename", "delete", "logo".
QIcon ToolIcon(const QString& name);

} // namespace vexlor::desktop
