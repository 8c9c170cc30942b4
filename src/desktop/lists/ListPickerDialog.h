#pragma once

#include "lists/ListCommands.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vexlor {
class Operator;
}

namespace vexlor::desktop {

// The list picker: the stored lists' names; in save mode also a name field. OK gives the chosen name
// trimmed; in load mode that is the selected entry's name.
// objectName "formLoadSave", by which the tests and the accessibility check find it.
class ListPickerDialog : public QDialog {
    Q_OBJECT
public:
    ListPickerDialog(Operator& op, QWidget* parent = nullptr);

    // Sets the window up for one use: mode, names in order, the current name preselected.
    void Prepare(PickerMode mode, const std::vector<std::string>& names, const std::string& currentName);
    // Prepares and runs the window modally; empty when the operator cancelled.
    std::optional<std::string> Pick(PickerMode mode, const std::vector<std::string>& names,
                                    const std::string& currentName);
    std::string ChosenName() const { return m_chosen; }

    void accept() override;

private:
    Operator& m_op;
    PickerMode m_mode = PickerMode::Load;
    std::string m_chosen;
    QListWidget* m_list;
    QLabel* m_label;
    QLineEdit* m_name;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace vexlor::desktop
