/*
 * Sets up the program's file dialogs and keeps the last used folder of a kind in the window
 * memory. PrepareFileDialog takes the starting folder from FileDialogStartFolder, and after a
 * choice RememberFileFolder stores the new one under the same key.
 */
#include "desktop/main/ListFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vexlor::desktop {

void PrepareFileDialog(QFileDialog& dialog, QSettings& windowMemory, const QString& folderKey) {
    // Qt's own dialog everywhere: the same look and the same Russian texts on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(FileDialogStartFolder(windowMemory, folderKey));
}

QString FileDialogStartFolder(QSettings& windowMemory, const QString& folderKey) {
    // A folder since removed or unmounted is passed over.
    const QString last = windowMemory.value(folderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFileFolder(QSettings& windowMemory, const QString& folderKey, const QString& file) {
    // Just the folder is kept: for /home/user/lists/a.csv it is /home/user/lists.
    windowMemory.setValue(folderKey, QFileInfo(file).absolutePath());
}

QString ChooseListFile(QWidget* parent, QSettings& windowMemory, bool save) {
    // Import and export share one key, so an export opens where the last import was made.
    static const QString kFolderKey = QStringLiteral("FileDialogs/ListFolder");
    QFileDialog dialog(parent);
    dialog.setObjectName(save ? "ExportList" : "ImportList");
    PrepareFileDialog(dialog, windowMemory, kFolderKey);
    dialog.setNameFilter("Файлы CSV (*.csv);;Все файлы (*.*)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setDefaultSuffix("csv");
    // A cancelled dialog leaves before the folder is stored, so the remembered one stays.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().first();
    RememberFileFolder(windowMemory, kFolderKey, file);
    return file;
}

} // namespace vexlor::desktop
