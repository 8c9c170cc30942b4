#pragma once

#include "desktop/mailing/StillGroupBox.h"
#include "mailing/JointMailing.h"

#include <string>
#include <vector>

class QGridLayout;
class QLabel;

namespace vexlor::desktop {

// "Модемы": the mailing window's row per modem of a mailing through several modems (port, IMEI, signal
// picture, sent, errors, current number, state) and, below them, the line of the whole mailing. The
// labels of row n (from 1) are named lblModemPort<n>, lblModemImei<n>, imgModemSignal<n>, lblModemSent<n>,
// lblModemErrors<n>, lblModemNumber<n> and lblModemState<n>; the last line's lblModemsSent,
// lblModemsErrors and lblModemsState.
class ModemRowsGroup : public StillGroupBox {
public:
    ModemRowsGroup(std::size_t modems, QWidget* parent);

    // Before a run: the ports in their rows, every figure empty.
    void Reset(const std::vector<std::string>& ports);
    void Show(const std::vector<ModemFigures>& modems, const JointTotals& totals);
    // The labels keep the place the layout gave them, so that a change of their text does not lay the
    // window out again.
    void PinSizes();

private:
    struct Row {
        QLabel* port = nullptr;
        QLabel* imei = nullptr;
        QLabel* signal = nullptr;
        int level = -1; // the picture shown, -1 for none
        QLabel* sent = nullptr;
        QLabel* errors = nullptr;
        QLabel* number = nullptr;
        QLabel* state = nullptr;
    };
    void SetPort(Row& row, const std::string& port);

    std::vector<Row> m_rows;
    QLabel* m_sent = nullptr;
    QLabel* m_errors = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace vexlor::desktop
