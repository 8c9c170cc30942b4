#include "desktop/journals/JournalModels.h"

#include "journals/DeliveryStatus.h"
#include "journals/JournalText.h"
#include "pdu/PhoneNumber.h"

#include <QBrush>

namespace vexlor {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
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

QVariant SendLogModel::Cell(const SendLogRow& row, int column, int role) const {
    switch (role) {
    case Qt::BackgroundRole:
        return QBrush(QColor::fromRgb(StatusRowColour(row.StatusSC)));
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (column) {
    case 0:
        return QString::number(row.ID);
    case 1:
        return QString::number(row.NumID);
    case 2:
        return Q(PrettyNumber(row.Number));
    case 3:
        return Q(JournalTimeText(row.SendTime));
    case 4:
        return Q(SendResultText(row.SendResultOK));
    case 5:
        return Q(JournalTimeText(row.ReceiveTimeClient));
    case 6:
        return Q(StatusDisplayText(row.StatusSC));
    case 7:
        return Q(row.TextSMS);
    case 8:
        return Q(row.Name);
    case 9:
        return Q(StartTimeForDisplay(row.StartTime));
    case 10:
        return Q(row.IMEI);
    default:
        return {};
    }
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

QVariant ReceivedLogModel::Cell(const ReceivedLogRow& row, int column, int role) const {
    if (role == Qt::ForegroundRole)
        return QBrush(Qt::black);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return QString::number(row.Hash);
    case 1:
        return Q(PrettyNumber(row.Number));
    case 2:
        return Q(JournalTimeText(row.ReceiveTimeClient));
    case 3:
        return Q(JournalTimeText(row.ReceiveTimeSC));
    case 4:
        return Q(StartTimeForDisplay(row.StartTime));
    case 5:
        return Q(PrettyNumber(row.SCA));
    case 6:
        return Q(row.IMEI);
    case 7:
        return Q(row.TextSMS);
    default:
        return {};
    }
}

} // namespace vexlor
