#include "desktop/main/ListFileDialog.h"

#include <QFileDialog>

namespace vexlor::desktop {

QString ChooseListFile(QWidget* parent, bool save) {
    QFileDialog dialog(parent);
    dialog.setObjectName(save ? "ExportList" : "ImportList");
    dialog.setNameFilter("Файлы CSV (*.csv);;Все файлы (*.*)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save)
        dialog.setDefaultSuffix("csv");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace vexlor::desktop
