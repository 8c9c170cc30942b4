/*
 * Shows a table with one row per modem of a mailing and a totals line under them. The constructor
 * fixes the number of rows and reserves room for the widest expected texts, so the labels can
 * start empty. Reset returns the rows to their state before a run, and Show writes a fresh set of
 * figures into them, with sums worked out from the rows it fills. Both go through SetValue and the
 * level remembered in each row, so unchanged cells are not redrawn. These are widgets, so all
 * calls belong on the GUI thread.
 */
#include "desktop/mailing/ModemRowsGroup.h"

#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/mailing/SignalPictures.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace vexlor::desktop {
namespace {

constexpr const char* kPortHeader = "Порт";
constexpr const char* kImeiHeader = "IMEI";
constexpr const char* kSignalHeader = "Сигнал";
constexpr const char* kSentHeader = "Отправлено";
constexpr const char* kErrorsHeader = "Ошибки";
constexpr const char* kNumberHeader = "Текущий номер";
constexpr const char* kStateHeader = "Состояние";
constexpr const char* kTotalsCaption = "Всего:";
// Wider port names are cut with "…" and shown whole in the hint.
constexpr const char* kWidestPort = "/dev/ttyUSB10";

// A text whose accessible name follows it, set only when it changed (each setText repaints).
void SetValue(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    label->setAccessibleName(text);
}

QLabel* Value(QWidget* parent, const QString& name, const QString& widest, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Without this, QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // The room of the widest text as the label itself measures it (its ink may reach past the advance);
    // the window's size is taken while the labels are still empty.
    label->setText(widest);
    // The minimum size outlives the clear() below, so the empty label still holds its room in the
    // layout.
    label->setMinimumSize(label->sizeHint());
    label->clear();
    return label;
}

QString AtWorkText(int atWork, std::size_t modems) {
    return QStringLiteral("В работе: %1 из %2").arg(atWork).arg(modems);
}

} // namespace

// Grid row 0 holds the headers, rows 1 to `modems` the modems, and the next one the totals: with 3
// modems the totals stand in row 4. Object names of the modem labels count from 1 as well, while
// m_rows counts from 0.
ModemRowsGroup::ModemRowsGroup(std::size_t modems, QWidget* parent) : StillGroupBox("Модемы", parent) {
    setObjectName(QStringLiteral("gbModems"));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    int column = 0;
    // `header` carries the constants' own pointers, so the test for the count columns below
    // compares addresses, not text. A header written here as a separate literal would not be sure
    // to match.
    for (const char* header :
         {kPortHeader, kImeiHeader, kSignalHeader, kSentHeader, kErrorsHeader, kNumberHeader, kStateHeader}) {
        auto* label =
            Named(new QLabel(QString::fromUtf8(header), this),
                  qPrintable(QStringLiteral("lblModemsHeader%1").arg(column)), QString::fromUtf8(header));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The counts stand right under their captions.
        const bool count = header == kSentHeader || header == kErrorsHeader;
        grid->addWidget(label, 0, column++, count ? Qt::AlignRight : Qt::Alignment());
    }
    const QFontMetrics metrics = fontMetrics();
    // The state column also holds the totals line's text, so the search for the widest text starts
    // from that one with two-digit counts and moves on to any longer modem state.
    QString widestState = AtWorkText(16, 16);
    for (ModemRunState state : {ModemRunState::Waiting, ModemRunState::Preparing, ModemRunState::Sending,
                                ModemRunState::WaitingForReports, ModemRunState::Finished,
                                ModemRunState::Stopped, ModemRunState::DroppedOut, ModemRunState::NotStarted})
        if (const QString text = QString::fromUtf8(ModemRunStateText(state));
            metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widestState))
            widestState = text;
    const auto right = Qt::AlignRight;
    const auto left = Qt::AlignLeft;
    for (std::size_t i = 0; i < modems; ++i) {
        const int at = static_cast<int>(i) + 1;
        const QString n = QString::number(at);
        Row row;
        row.port = Value(this, "lblModemPort" + n, kWidestPort, left);
        row.imei = Value(this, "lblModemImei" + n, QStringLiteral("000000000000000"), left);
        row.signal = new QLabel(this);
        row.signal->setObjectName("imgModemSignal" + n);
        // A fixed size keeps the cell unchanged when the picture is cleared or replaced.
        row.signal->setFixedSize(kSignalPictureWidth, kSignalPictureHeight);
        row.sent = Value(this, "lblModemSent" + n, QStringLiteral("00000"), right);
        row.errors = Value(this, "lblModemErrors" + n, QStringLiteral("00000"), right);
        row.number = Value(this, "lblModemNumber" + n, QStringLiteral("+000000000000"), left);
        row.state = Value(this, "lblModemState" + n, widestState, left);
        grid->addWidget(row.port, at, 0);
        grid->addWidget(row.imei, at, 1);
        grid->addWidget(row.signal, at, 2, Qt::AlignCenter);
        grid->addWidget(row.sent, at, 3);
        grid->addWidget(row.errors, at, 4);
        grid->addWidget(row.number, at, 5);
        grid->addWidget(row.state, at, 6);
        // The labels belong to the group as their Qt parent; the row holds plain pointers, so
        // copying it is harmless.
        m_rows.push_back(row);
    }
    const int totals = static_cast<int>(modems) + 1;
    grid->addWidget(Named(new QLabel(QString::fromUtf8(kTotalsCaption), this), "lblModemsCaption",
                          QString::fromUtf8(kTotalsCaption)),
                    totals, 0);
    m_sent = Value(this, "lblModemsSent", QStringLiteral("00000"), right);
    m_errors = Value(this, "lblModemsErrors", QStringLiteral("00000"), right);
    m_state = Value(this, "lblModemsState", widestState, left);
    grid->addWidget(m_sent, totals, 3);
    grid->addWidget(m_errors, totals, 4);
    grid->addWidget(m_state, totals, 6);
    // Spare width goes to the state column, and the others stay close to their contents.
    grid->setColumnStretch(6, 1);
}

// Cuts the name to the label's minimum width, not its current one, so the result does not depend
// on how far the layout has stretched the column. After PinSizes that minimum is the pinned width.
void ModemRowsGroup::SetPort(Row& row, const std::string& port) {
    const QString whole = ToQt(port);
    const QString shown =
        row.port->fontMetrics().elidedText(whole, Qt::ElideMiddle, row.port->minimumWidth());
    // Must come before setAccessibleName below: SetValue gives the label the shortened text as its
    // accessible name, and the whole name then replaces it.
    SetValue(row.port, shown);
    row.port->setToolTip(shown == whole ? QString() : whole);
    row.port->setAccessibleName(whole);
}

// Rows without a port in `ports` get an empty name; ports beyond the last row are ignored.
void ModemRowsGroup::Reset(const std::vector<std::string>& ports) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        SetPort(row, i < ports.size() ? ports[i] : std::string());
        for (QLabel* label : {row.imei, row.number, row.state})
            SetValue(label, QString());
        row.state->setToolTip(QString());
        SetValue(row.sent, QStringLiteral("0"));
        SetValue(row.errors, QStringLiteral("0"));
        row.errors->setToolTip(QString());
        row.signal->clear();
        row.signal->setToolTip(QString());
        row.signal->setAccessibleName(QString());
        // Matches the cleared picture. If the old level stayed, the next Show with that same level
        // would skip drawing and leave the cell blank.
        row.level = -1;
    }
    SetValue(m_sent, QStringLiteral("0"));
    SetValue(m_errors, QStringLiteral("0"));
    SetValue(m_state, QString());
}

// Fills as many rows as both lists have; further rows keep what they showed and add nothing to the
// sums.
void ModemRowsGroup::Show(const std::vector<ModemFigures>& modems, const JointTotals& totals) {
    int sent = 0;
    int errors = 0;
    for (std::size_t i = 0; i < m_rows.size() && i < modems.size(); ++i) {
        Row& row = m_rows[i];
        const ModemFigures& f = modems[i];
        SetPort(row, f.port);
        SetValue(row.imei, ToQt(f.imei));
        SetValue(row.sent, QString::number(f.sent));
        // A number whose answer did not come (the modem pulled out while sending) counts with the ones the
        // modem refused; the hint tells them apart.
        SetValue(row.errors, QString::number(f.errors + f.inDoubt));
        // With 2 refused and 1 in doubt the cell shows 3 and the hint gives 2 and 1. With none in
        // doubt the hint is emptied.
        row.errors->setToolTip(f.inDoubt > 0
                                   ? QStringLiteral("Отклонено модемом: %1, результат неизвестен: %2")
                                         .arg(f.errors)
                                         .arg(f.inDoubt)
                                   : QString());
        sent += f.sent;
        errors += f.errors + f.inDoubt;
        SetValue(row.number, ToQt(f.currentNumber));
        SetValue(row.state, QString::fromUtf8(ModemRunStateText(f.state)));
        // Why a modem dropped out stays readable in its row after the message box has gone.
        row.state->setToolTip(f.state == ModemRunState::DroppedOut ? ToQt(f.message) : QString());
        // Levels are held to 0 through 5, so 7 is drawn as 5; -1 stands for no signal reading and
        // clears the picture.
        const int level = f.hasSignal ? std::clamp(f.signal.level, 0, 5) : -1;
        if (level != row.level) {
            row.level = level;
            if (level < 0)
                row.signal->clear();
            else
                row.signal->setPixmap(SignalPicture(level));
        }
        // Compared apart from the level, since the hint can change while the picture stays the
        // same.
        const QString hint = f.hasSignal ? ToQt(f.signal.hint) : QString();
        if (row.signal->toolTip() != hint) {
            row.signal->setToolTip(hint);
            row.signal->setAccessibleName(hint);
        }
    }
    // The line of this mailing's modems; the statistics below count the whole list, earlier runs too.
    SetValue(m_sent, QString::number(sent));
    SetValue(m_errors, QString::number(errors));
    // The count at work comes from the mailing's totals, the second number from the table's rows:
    // 2 at work in a table of 3 gives "В работе: 2 из 3".
    SetValue(m_state, AtWorkText(totals.modems, m_rows.size()));
}

// Freezes each label at its present size, so call it once the layout has placed them. Later texts
// can then no longer resize the table; one that is too long is clipped. The signal labels are
// fixed from the start.
void ModemRowsGroup::PinSizes() {
    for (Row& row : m_rows)
        for (QLabel* label : {row.port, row.imei, row.sent, row.errors, row.number, row.state})
            label->setFixedSize(label->size());
    for (QLabel* label : {m_sent, m_errors, m_state})
        label->setFixedSize(label->size());
}

} // namespace vexlor::desktop
