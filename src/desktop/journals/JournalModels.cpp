#include "desktop/journals/JournalModels.h"

#include "base/OutsideText.h"
#include "journals/DeliveryStatus.h"
#include "journals/JournalText.h"
#include "pdu/PhoneNumber.h"

#include <QBrush>

namespace vexlor {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Numbers, senders, texts and list names come from outside the program.
QString Outside(const std::string& text) {
    return QString::fromStdString(OutsideTextForDisplay(text));
}

QVariant Header(const JournalColumn& column, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(column.title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

} // namespace

const JournalColumn SendLogModel::kColumns[11] = {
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

void SendLogModel::Open(const SendLogFilter& filter) {
    PagedJournalModel::Open([filter](Database& db) -> std::unique_ptr<Source> {
        return std::make_unique<SendPageSource>(db, filter);
    });
}

QVariant SendLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0 || section >= 11)
        return {};
    return Header(kColumns[section], orientation, role);
}

static std::vector<QString> PresentSendRow(const SendLogRow& row) {
    return {QString::number(row.ID),
            QString::number(row.NumID),
            Outside(PrettyNumber(row.Number)),
            Q(JournalTimeText(row.SendTime)),
            Q(SendResultText(row.SendResultOK)),
            Q(JournalTimeText(row.ReceiveTimeClient)),
            Q(StatusDisplayText(row.StatusSC)),
            Outside(row.TextSMS),
            Outside(row.Name),
            Q(StartTimeForDisplay(row.StartTime)),
            Q(row.IMEI)};
}

SendLogModel::SendLogModel(QObject* parent) : PagedJournalModel(&PresentSendRow, parent) {}

QVariant SendLogModel::Cell(const SendLogRow& row, int, int role) const {
    if (role == Qt::BackgroundRole)
        return QColor::fromRgb(StatusRowColour(row.StatusSC));
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

const JournalColumn ReceivedLogModel::kColumns[8] = {
    {"Hash", 0},
    {"Номер", 100},
    {"Время получения", 120},
    {"Время получения СЦ", 120},
    {"Время старта приема", 120},
    {"Номер СЦ", 100},
    {"IMEI", 120},
    {"Текст СМС", 464},
};

void ReceivedLogModel::Open(const ReceivedLogFilter& filter) {
    PagedJournalModel::Open([filter](Database& db) -> std::unique_ptr<Source> {
        return std::make_unique<ReceivedPageSource>(db, filter);
    });
}

QVariant ReceivedLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0 || section >= 8)
        return {};
    return Header(kColumns[section], orientation, role);
}

bool ReceivedLogModel::IsShown(int column, ReceivedViewMode mode) {
    switch (column) {
    case 1:
    case 2:
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        return mode == ReceivedViewMode::Full;
    case 7:
        return mode == ReceivedViewMode::Short;
    default:
        return false;
    }
}

static std::vector<QString> PresentReceivedRow(const ReceivedLogRow& row) {
    return {QString::number(row.Hash),
            Outside(PrettyNumber(row.Number)),
            Q(JournalTimeText(row.ReceiveTimeClient)),
            Q(JournalTimeText(row.ReceiveTimeSC)),
            Q(StartTimeForDisplay(row.StartTime)),
            Outside(PrettyNumber(row.SCA)),
            Q(row.IMEI),
            Outside(row.TextSMS)};
}

ReceivedLogModel::ReceivedLogModel(QObject* parent) : PagedJournalModel(&PresentReceivedRow, parent) {}

QVariant ReceivedLogModel::Cell(const ReceivedLogRow&, int, int role) const {
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

} // namespace vexlor
