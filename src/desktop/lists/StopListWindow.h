#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTreeWidget;

namespace vexlor {
class Database;
class Operator;
} // namespace vexlor

namespace vexlor::desktop {

// "Стоп-лист": the numbers no mailing sends to, with when and how each came on the list; adds a number by
// hand, deletes the selected one, imports and exports list files, and narrows the view by a search text.
// objectName "formStopList", by which the tests and the accessibility check find it.
class StopListWindow : public QDialog {
    Q_OBJECT
public:
    StopListWindow(Operator& op, Database& db, QSettings& windowMemory, QWidget* parent = nullptr);

    // The menu item "Стоп-лист...": the window, modally.
    static void ShowStopList(QWidget* parent, Operator& op, Database& db, QSettings& windowMemory);

    void Refresh();
    void AddTyped();
    void DeleteSelected();
    void ImportFile();
    void ExportFile();

private:
    Operator& m_op;
    Database& m_db;
    QSettings& m_windowMemory;
    QLineEdit* m_search;
    QTreeWidget* m_list;
    QLineEdit* m_number;
    QLineEdit* m_note;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_import;
    QPushButton* m_export;
    QPushButton* m_close;
    QLabel* m_count;
};

} // namespace vexlor::desktop
