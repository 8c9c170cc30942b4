#pragma once

#include "desktop/journals/PagedJournalModel.h"

#include <QColor>

namespace vexlor {

// A column of a journal grid: title and width in pixels (0: the grid's default width).
struct JournalColumn {
    const char* title;
    int width;
};

// The send journal grid: ID (hidden), ИД номера, Номер, Время отправки, Результат отправки, Время доставки,
// Результат доставки, Текст СМС, Имя списка, Время старта рассылки, IMEI. Every cell of a row has the
// colour of its delivery status.
class SendLogModel : public PagedJournalModel<SendLogRow> {
public:
    static const JournalColumn kColumns[11];

    explicit SendLogModel(QObject* parent = nullptr);
    void Open(const SendLogFilter& filter);

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 11; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    QVariant Cell(const SendLogRow& row, int column, int role) const override;
};

// The received journal grid: Hash (hidden), Номер, Время получения, Время получения СЦ, Время старта
// приема, Номер СЦ, IMEI, Текст СМС; the view mode decides which are shown.
class ReceivedLogModel : public PagedJournalModel<ReceivedLogRow> {
public:
    static const JournalColumn kColumns[8];

    explicit ReceivedLogModel(QObject* parent = nullptr);
    void Open(const ReceivedLogFilter& filter);

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Whether a column is shown in a view mode.
    static bool IsShown(int column, ReceivedViewMode mode);

protected:
    QVariant Cell(const ReceivedLogRow& row, int column, int role) const override;
};

} // namespace vexlor
