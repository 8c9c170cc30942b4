#pragma once

#include "desktop/journals/FilterControls.h"
#include "journals/ReceivedLogView.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace vexlor {

// The received journal's filter dialog ("Фильтр").
// objectName "formFilterReadSMSReport", by which the tests and the accessibility check find it.
class ReceivedFilterDialog : public QDialog {
    Q_OBJECT
public:
    ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                         const ReceivedFilterValues& values);

    // Shows the dialog modally; on "OK" writes its values into the filter and gives true.
    static bool Execute(QWidget* parent, ReceivedLogFilter& filter, const ReceivedFilterValues& values);

    ReceivedLogFilter Taken() const;

private:
    QLineEdit* m_number;
    QLineEdit* m_sca;
    QLineEdit* m_text;
    QListWidget* m_startTimes;
    QListWidget* m_imeis;
    filter_controls::DateTimePair m_receivedFrom, m_receivedTo, m_scFrom, m_scTo;
};

} // namespace vexlor
