#pragma once

#include "desktop/journals/FilterDialog.h"
#include "journals/ReceivedLogView.h"

namespace vexlor::desktop {

// The received journal's filter dialog ("Фильтр").
// objectName "formFilterReadSMSReport", by which the tests and the accessibility check find it.
class ReceivedFilterDialog : public FilterDialog {
    Q_OBJECT
public:
    ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                         const ReceivedFilterValues& values);

    // Shows the dialog modally; on "OK" writes its values into the filter and gives true.
    static bool Execute(QWidget* parent, ReceivedLogFilter& filter, const ReceivedFilterValues& values) {
        return FilterDialog::Execute<ReceivedFilterDialog>(parent, filter, values);
    }

    // The filter as the controls hold it.
    ReceivedLogFilter Taken() const;

private:
    QLineEdit* m_number;
    QLineEdit* m_sca;
    QLineEdit* m_text;
    QListWidget* m_startTimes;
    QListWidget* m_imeis;
    DateTimePair m_receivedFrom, m_receivedTo, m_scFrom, m_scTo;
};

} // namespace vexlor::desktop
