#pragma once

#include <QString>

class QFileDialog;
class QSettings;
class QWidget;

namespace vexlor::desktop {

// The program's file dialogs (the number lists' import and export, the journals' CSV export) are all
// alike: Qt's own dialog, opening in the folder of the last file of their
// kind (kept in the window memory under `folderKey`), else in the user's documents folder, else in the
// home folder; nothing is created. The caller adds its title, filters and suggested name.
void PrepareFileDialog(QFileDialog& dialog, QSettings& windowMemory, const QString& folderKey);

// The folder a dialog of that kind opens in (see PrepareFileDialog).
QString FileDialogStartFolder(QSettings& windowMemory, const QString& folderKey);

// Keeps the folder of the chosen file for the next dialog of its kind.
void RememberFileFolder(QSettings& windowMemory, const QString& folderKey, const QString& file);

// The file chooser of the number list's import ("ImportList") and export ("ExportList", save true):
// CSV files or any file; neither insists that the file exists, the export asks before replacing one and
// adds ".csv" to a name without a suffix. Gives the chosen file, or nothing when the operator cancelled.
QString ChooseListFile(QWidget* parent, QSettings& windowMemory, bool save);

} // namespace vexlor::desktop
