#pragma once

#include "desktop/journals/FilterDialog.h"
#include "journals/SendLogView.h"

namespace vexlor::desktop {

class SendFilterDialog;
using SendFilterDialogBase = BoundFilterDialog<SendFilterDialog, SendLogFilter, SendFilterValues>;

// The send journal's filter dialog ("Фильтр").
// objectName "formFilter", by which the tests and the accessibility check find it.
class SendFilterDialog : public SendFilterDialogBase {
    Q_OBJECT
public:
    SendFilterDialog(QWidget* parent, const SendLogFilter& filter, const SendFilterValues& values);
};

} // namespace vexlor::desktop
