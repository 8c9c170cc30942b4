/*
 * Fills the two journal grids: turns a log row into display strings and picks the titles and
 * colours around them. Open hands the paged base a factory that builds the page source for a
 * filter, while the constructors hand it the column table and a row presenter. A presenter lists
 * its strings in the order of kColumns, so adding, moving or removing a column means changing
 * both, and for the received journal IsShown too.
 */
#include "desktop/journals/JournalModels.h"

#include "base/OutsideText.h"
#include "desktop/app/QtText.h"
#include "journals/DeliveryStatus.h"
#include "journals/JournalText.h"
#include "pdu/PhoneNumber.h"

#include <QBrush>

namespace vexlor::desktop {
namespace {

// Numbers, senders, texts and list names come from outside the program.
QString Outside(const std::string& text) {
    return ToQt(OutsideTextForDisplay(text));
}

} // namespace

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0 || static_cast<std::size_t>(section) >= m_columns.size())
        return {};
    // A valid but empty string leaves the row header without text; the base Qt model would number
    // the rows.
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole)
        return QString(m_columns[static_cast<std::size_t>(section)].title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

void SendLogModel::Open(const SendLogFilter& filter) {
    // The filter is captured by value, so the factory does not depend on the caller's object
    // staying alive.
    PagedJournalModel::Open([filter](Database& db) -> std::unique_ptr<Source> {
        return std::make_unique<SendPageSource>(db, filter);
    });
}

static std::vector<QString> PresentSendRow(const SendLogRow& row) {
    // The position is the column: index 2 goes under "Номер", index 7 under "Текст СМС".
    return {QString::number(row.ID),
            QString::number(row.NumID),
            Outside(PrettyNumber(row.Number)),
            ToQt(JournalTimeText(row.SendTime)),
            ToQt(SendResultText(row.SendResultOK)),
            ToQt(JournalTimeText(row.ReceiveTimeClient)),
            ToQt(StatusDisplayText(row.StatusSC)),
            Outside(row.TextSMS),
            Outside(row.Name),
            ToQt(StartTimeForDisplay(row.StartTime)),
            ToQt(row.IMEI)};
}

SendLogModel::SendLogModel(QObject* parent) : PagedJournalModel(kColumns, &PresentSendRow, parent) {}

QVariant SendLogModel::Cell(const SendLogRow& row, int, int role) const {
    // The column is ignored, so one status colours the whole row; the text is fixed to black
    // whatever the palette.
    if (role == Qt::BackgroundRole)
        return QColor::fromRgb(StatusRowColour(row.StatusSC));
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

void ReceivedLogModel::Open(const ReceivedLogFilter& filter) {
    PagedJournalModel::Open([filter](Database& db) -> std::unique_ptr<Source> {
        return std::make_unique<ReceivedPageSource>(db, filter);
    });
}

bool ReceivedLogModel::IsShown(int column, ReceivedViewMode mode) {
    // Full shows columns 1 to 6, Short shows 1, 2 and 7. Column 0, the hash, falls to the default
    // and stays hidden in both.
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
            ToQt(JournalTimeText(row.ReceiveTimeClient)),
            ToQt(JournalTimeText(row.ReceiveTimeSC)),
            ToQt(StartTimeForDisplay(row.StartTime)),
            Outside(PrettyNumber(row.SCA)),
            ToQt(row.IMEI),
            Outside(row.TextSMS)};
}

ReceivedLogModel::ReceivedLogModel(QObject* parent)
    : PagedJournalModel(kColumns, &PresentReceivedRow, parent) {}

QVariant ReceivedLogModel::Cell(const ReceivedLogRow&, int, int role) const {
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

} // namespace vexlor::desktop
