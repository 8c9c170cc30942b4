#pragma once

#include "desktop/journals/FilterDialog.h"
#include "journals/SendLogView.h"

class QCheckBox;

namespace vexlor::desktop {

// The send journal's filter dialog ("Фильтр").
// objectName "formFilter", by which the tests and the accessibility check find it.
class SendFilterDialog : public FilterDialog {
    Q_OBJECT
public:
    SendFilterDialog(QWidget* parent, const SendLogFilter& filter, const SendFilterValues& values);

    // Shows the dialog modally; on "OK" writes its values into the filter and gives true.
    static bool Execute(QWidget* parent, SendLogFilter& filter, const SendFilterValues& values) {
        return FilterDialog::Execute<SendFilterDialog>(parent, filter, values);
    }

    // The filter as the controls hold it.
    SendLogFilter Taken() const;

private:
    QLineEdit* m_number;
    QLineEdit* m_text;
    QListWidget* m_names;
    QListWidget* m_startTimes;
    QListWidget* m_imeis;
    DateTimePair m_sendFrom, m_sendTo, m_deliveryFrom, m_deliveryTo;
    QCheckBox* m_delivered;
    QCheckBox* m_failed;
    QCheckBox* m_temporary;
    QCheckBox* m_noReport;
    QCheckBox* m_success;
    QCheckBox* m_error;
};

} // namespace vexlor::desktop
