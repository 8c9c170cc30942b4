#pragma once

#include "desktop/journals/PagedJournalModel.h"

#include <QColor>

namespace vexlor::desktop {

// The send journal grid: ID (hidden), ИД номера, Номер, Время отправки, Результат отправки, Время доставки,
// Результат доставки, Текст СМС, Имя списка, Время старта рассылки, IMEI. Every cell of a row has the
// colour of its delivery status.
class SendLogModel : public PagedJournalModel<SendLogRow> {
public:
    static constexpr JournalColumn kColumns[] = {
        {"ID", 0},
        {"ИД номера", 0},
        {"Номер", 96},
        {"Время отправки", 112},
        {"Результат отправки", 112},
        {"Время доставки", 112},
        {"Результат доставки", 112},
        {"Текст СМС", 200},
        {"Имя списка", 112},
        {"Время старта рассылки", 128},
        {"IMEI", 104},
    };

    explicit SendLogModel(QObject* parent = nullptr);
    void Open(const SendLogFilter& filter);

protected:
    QVariant Cell(const SendLogRow& row, int column, int role) const override;
};

// The received journal grid: Hash (hidden), Номер, Время получения, Время получения СЦ, Время старта
// приема, Номер СЦ, IMEI, Текст СМС; the view mode decides which are shown.
class ReceivedLogModel : public PagedJournalModel<ReceivedLogRow> {
public:
    static constexpr JournalColumn kColumns[] = {
        {"Hash", 0},
        {"Номер", 100},
        {"Время получения", 120},
        {"Время получения СЦ", 120},
        {"Время старта приема", 120},
        {"Номер СЦ", 100},
        {"IMEI", 120},
        {"Текст СМС", 464},
    };

    explicit ReceivedLogModel(QObject* parent = nullptr);
    void Open(const ReceivedLogFilter& filter);

    // Whether a column is shown in a view mode.
    static bool IsShown(int column, ReceivedViewMode mode);

protected:
    QVariant Cell(const ReceivedLogRow& row, int column, int role) const override;
};

} // namespace vexlor::desktop
