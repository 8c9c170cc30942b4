#pragma once

#include "desktop/journals/FilterDialog.h"
#include "journals/ReceivedLogView.h"

namespace vexlor::desktop {

class ReceivedFilterDialog;
using ReceivedFilterDialogBase =
    BoundFilterDialog<ReceivedFilterDialog, ReceivedLogFilter, ReceivedFilterValues>;

// The received journal's filter dialog ("Фильтр").
// objectName "formFilterReadSMSReport", by which the tests and the accessibility check find it.
class ReceivedFilterDialog : public ReceivedFilterDialogBase {
    Q_OBJECT
public:
    ReceivedFilterDialog(QWidget* parent, const ReceivedLogFilter& filter,
                         const ReceivedFilterValues& values);
};

} // namespace vexlor::desktop
