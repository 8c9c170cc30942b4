#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QTreeWidget;

namespace vexlor {
class Database;
class Operator;
} // namespace vexlor

namespace vexlor::desktop {

// The list management window: every stored list with its count of numbers and of processed numbers;
// renames and deletes lists. Run() gives whether the main window's current list was deleted.
// objectName "formList", by which the tests and the accessibility check find it.
class ListManagerDialog : public QDialog {
    Q_OBJECT
public:
    ListManagerDialog(Database& db, Operator& op, QWidget* parent = nullptr);

    // Opens the window for one use (flag cleared, lists read) and runs it modally.
    bool Run(const std::string& currentName);
    // The same without the modal loop, for a caller that shows the window itself.
    void Prepare(const std::string& currentName);
    bool DeletedCurrent() const { return m_deletedCurrent; }

    void Refresh();
    void RenameSelected();
    void DeleteSelected();

    // The rename box: given the old name, the answer (the old name when cancelled). Tests replace it.
    std::function<QString(const QString& oldName)> askNewName;

    static const QColor& OddRowColor();

private:
    QString SelectedName() const;

    Database& m_db;
    Operator& m_op;
    std::string m_currentName;
    bool m_deletedCurrent = false;
    QTreeWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_close;
};

} // namespace vexlor::desktop
