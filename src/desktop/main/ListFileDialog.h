#pragma once

#include <QString>

class QWidget;

namespace vexlor::desktop {

// The file chooser of the number list's import ("ImportList") and export ("ExportList", save true):
// CSV files or any file; neither insists that the file exists, the export asks before replacing one and
// adds ".csv" to a name without a suffix. Gives the chosen file, or nothing when the operator cancelled.
QString ChooseListFile(QWidget* parent, bool save);

} // namespace vexlor::desktop
