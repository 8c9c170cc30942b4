/*
 * Reads the totals of one mailing and shows them in a modal dialog, which can save them as a PNG
 * picture or a CSV file. ShowSummary is the way in: it reads the figures through RunOffTheWindow,
 * answers a store error or an empty mailing with a message, and otherwise hands the summary to the
 * window. The constructor makes m_picture first, because the figures and both charts are built as
 * its children. From then on the store is not read again, so the charts, the picture and the CSV
 * file agree, all coming from m_summary. Both save commands get their file name from
 * FileFromDialog and build the whole content in memory before WriteFileAtomically is called.
 */
#include "desktop/journals/MailingSummaryWindow.h"

#include "base/AtomicFile.h"
#include "base/Operator.h"
#include "base/SystemErrorText.h"
#include "desktop/app/OffTheWindow.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/main/ListFileDialog.h"
#include "journals/JournalText.h"
#include "store/StoreError.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <sstream>

namespace vexlor::desktop {
namespace {

constexpr const char* kFolderKey = "FileDialogs/SummaryFolder";

// What became of the numbers, in the colours of the send journal's rows where it has them.
struct Outcome {
    const char* caption;
    // A pointer to member, so that one loop can read a different count of the summary for each
    // entry.
    int MailingSummary::*figure;
    QColor colour;
};
// The order here is the order of the slices and of their legend entries.
const Outcome kOutcomes[] = {
    {"Доставлено", &MailingSummary::delivered, QColor(0x4C, 0xC0, 0x4C)},
    {"Не доставлено", &MailingSummary::notDelivered, QColor(0xE0, 0x60, 0x60)},
    {"Временные ошибки", &MailingSummary::temporaryErrors, QColor(0xE8, 0xD0, 0x50)},
    {"Отчет не получен", &MailingSummary::noReport, QColor(0x8C, 0xA8, 0xD8)},
    {"Ошибки отправки", &MailingSummary::sendErrors, QColor(0x90, 0x30, 0x30)},
    {"Результат неизвестен", &MailingSummary::resultUnknown, QColor(0xA0, 0xA0, 0xA0)},
    {"Пропущено (стоп-лист)", &MailingSummary::stopListed, QColor(0x60, 0x60, 0x80)},
};

// A chart in the desktop's colours: the dark theme on a dark palette.
void FollowPalette(QChart& chart, const QWidget& window) {
    // Lightness runs from 0 to 255, so 128 splits it in half: a window grey of 0x30 (48) counts as
    // dark, one of 0xF0 (240) as light.
    const bool dark = window.palette().color(QPalette::Window).lightness() < 128;
    // Setting a theme replaces the brushes and fonts of the chart, so it has to come before the
    // palette's own are set below.
    chart.setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart.setBackgroundBrush(window.palette().color(QPalette::Base));
    chart.setTitleBrush(window.palette().color(QPalette::Text));
    chart.setTitleFont(window.font());
    chart.legend()->setLabelColor(window.palette().color(QPalette::Text));
    chart.legend()->setFont(window.font());
}

// Gives an empty string when the dialog is cancelled; both callers take that as the end of the
// command.
QString FileFromDialog(QWidget* parent, QSettings& windowMemory, const char* name, const QString& filter,
                       const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setObjectName(name);
    PrepareFileDialog(dialog, windowMemory, kFolderKey);
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: "report" becomes "report.png" when the suffix
    // is "png".
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().first();
    // Reached only after a file was accepted, so cancelling leaves the remembered folder as it
    // was. The key is the same for the picture and the CSV file.
    RememberFileFolder(windowMemory, kFolderKey, file);
    return file;
}

} // namespace

MailingSummaryWindow::MailingSummaryWindow(Operator& op, QSettings& windowMemory, MailingSummary summary,
                                           CsvEncoding encoding, QWidget* parent)
    : QDialog(parent), m_op(op), m_windowMemory(windowMemory), m_summary(std::move(summary)),
      m_encoding(encoding) {
    setWindowTitle("Итоги рассылки");
    Named(this, "formMailingSummary", windowTitle());
    setModal(true);

    // Whatever belongs in the PNG has to be inside this widget; the buttons are placed outside it
    // and so stay out of the picture.
    m_picture = new QWidget(this);
    m_picture->setAutoFillBackground(true);
    auto* pictureLayout = new QVBoxLayout(m_picture);
    auto* caption = Named(new QLabel(m_picture), "lblMailing");
    caption->setText(ToQt("Список «" + m_summary.listName + "», старт рассылки " +
                          StartTimeForDisplay(m_summary.startTime)));
    // The list name is data: with the label's automatic format a name containing tags such as <b>
    // could be taken as markup and lose them.
    caption->setTextFormat(Qt::PlainText);
    pictureLayout->addWidget(caption);
    auto* top = new QHBoxLayout;
    top->addWidget(BuildFigures());
    top->addWidget(BuildOutcomeChart(), 1);
    pictureLayout->addLayout(top, 1);
    pictureLayout->addWidget(BuildHourlyChart(), 1);

    auto* savePicture = Named(new QPushButton("Сохранить как PNG", this), "btnSavePng");
    auto* saveCsv = Named(new QPushButton("Сохранить в CSV-файл", this), "btnSaveCsv");
    auto* close = Named(new QPushButton("Закрыть", this), "btnClose");
    // Push buttons in a dialog are auto-default, so a focused save button would otherwise take
    // over Enter from the close button.
    for (QPushButton* button : {savePicture, saveCsv})
        button->setAutoDefault(false);
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(savePicture);
    buttons->addWidget(saveCsv);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addLayout(buttons);
    const int line = fontMetrics().height();
    // The size grows with the font but has a floor: a 16-pixel line gives 736 by 512, raised to
    // 760 by 560, while a 20-pixel line gives 920 by 640. The layout's size hint is a lower bound
    // too.
    resize(QSize(46 * line, 32 * line).expandedTo(QSize(760, 560)).expandedTo(sizeHint()));

    connect(savePicture, &QPushButton::clicked, this, &MailingSummaryWindow::SavePicture);
    connect(saveCsv, &QPushButton::clicked, this, &MailingSummaryWindow::SaveCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QWidget* MailingSummaryWindow::BuildFigures() {
    auto* group = Named(new QGroupBox("Итоги", m_picture), "gbFigures");
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const SummaryFigure& figure : SummaryFigures(m_summary)) {
        auto* label = new QLabel(QString::fromUtf8(figure.caption) + ":", group);
        auto* value =
            Named(new QLabel(QString::number(figure.value), group),
                  ("lblFigure_" + std::string(figure.key)).c_str(), QString::fromUtf8(figure.caption));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    // The row counter now stands one past the last figure; that empty row takes the spare height
    // and keeps the figures together at the top.
    grid->setRowStretch(row, 1);
    return group;
}

QChartView* MailingSummaryWindow::BuildOutcomeChart() {
    // The theme first: it would give the slices its own colours.
    auto* chart = new QChart;
    FollowPalette(*chart, *this);
    chart->setTitle("Номера рассылки");
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* series = new QPieSeries;
    chart->addSeries(series);
    int widest = 0;
    for (const Outcome& outcome : kOutcomes) {
        const int value = m_summary.*outcome.figure;
        // An outcome without numbers gets neither a slice nor a legend entry.
        if (value == 0)
            continue;
        QPieSlice* slice =
            series->append(QString("%1: %2").arg(QString::fromUtf8(outcome.caption)).arg(value), value);
        // The colour belongs to the outcome and not to the slice's position, so it stays the same
        // when an earlier outcome is left out.
        slice->setColor(outcome.colour);
        slice->setBorderColor(palette().color(QPalette::Base));
        widest = std::max(widest, fontMetrics().horizontalAdvance(slice->label()));
    }
    auto* view = Named(new QChartView(chart, m_picture), "chartOutcomes", "Номера рассылки");
    view->setRenderHint(QPainter::Antialiasing);
    // The legend keeps its longest entry whole (the chart would give it less than half its width), and
    // the pie keeps room beside it.
    const int line = fontMetrics().height();
    chart->legend()->setMinimumWidth(widest + 4 * line);
    // With a longest entry of 180 pixels and a 16-pixel line the legend gets at least 244 pixels
    // and the view at least 500, which leaves 256 beside the legend.
    view->setMinimumSize(widest + 20 * line, 12 * line);
    return view;
}

QChartView* MailingSummaryWindow::BuildHourlyChart() {
    auto* set = new QBarSet("Отправлено СМС");
    QStringList hours;
    // The day is named only where the mailing went on past midnight.
    const bool days =
        !m_summary.perHour.empty() && HourText(m_summary.perHour.front().start).substr(0, 10) !=
                                          HourText(m_summary.perHour.back().start).substr(0, 10);
    int most = 0;
    for (const MailingSummary::Hour& hour : m_summary.perHour) {
        *set << hour.messages;
        most = std::max(most, hour.messages);
        const std::string text = HourText(hour.start);
        // For a text of the form "24.05.2024 13:00" this gives "13:00", or "24.05 13:00" when days
        // are named. The day also keeps equal hours of two days apart, since the category axis
        // drops duplicates. A text shorter than 11 characters would make substr throw.
        hours << ToQt(days ? text.substr(0, 5) + " " + text.substr(11) : text.substr(11));
    }
    auto* chart = new QChart;
    FollowPalette(*chart, *this);
    auto* series = new QBarSeries;
    // Ownership passes along here: the series takes the set, and the chart then takes the series.
    series->append(set);
    chart->addSeries(series);
    set->setColor(QColor(0x2A, 0x82, 0xDA));
    set->setBorderColor(QColor(0x2A, 0x82, 0xDA));
    chart->setTitle("Отправлено СМС по часам");
    auto* axisX = new QBarCategoryAxis;
    axisX->append(hours);
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat("%d");
    // The lower limit of 1 keeps the axis from collapsing to an empty range when nothing was sent.
    axisY->setRange(0, std::max(1, most));
    // Up to five messages there is a tick for each whole number: a highest bar of 3 gives the four
    // ticks 0 to 3. Above that the count stays at six, so 100 is marked in steps of 20.
    axisY->setTickCount(std::min(std::max(2, most + 1), 6));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // A series can be attached only to an axis the chart already has, hence after both addAxis
    // calls.
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    chart->legend()->setVisible(false);
    // FollowPalette does not reach the axes, so their labels get the palette's text colour and the
    // window's font here.
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(axisX), static_cast<QAbstractAxis*>(axisY)}) {
        axis->setLabelsBrush(palette().color(QPalette::Text));
        axis->setLabelsFont(font());
    }
    auto* view = Named(new QChartView(chart, m_picture), "chartHours", "Отправлено СМС по часам");
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(12 * fontMetrics().height());
    return view;
}

void MailingSummaryWindow::ShowSummary(QWidget* parent, Operator& op, QSettings& windowMemory,
                                       CsvEncoding encoding, const std::string& listName,
                                       const std::string& startTime) {
    MailingSummary summary;
    try {
        // The work writes to the local summary by reference, so this relies on the call returning
        // only when the work is done.
        RunOffTheWindow(parent, [&](Database& db) { summary = SummariseMailing(db, listName, startTime); });
    } catch (const StoreError& error) {
        op.ShowMessage(StoreErrorText(error), kCaptionError, MessageIcon::Error);
        return;
    }
    if (summary.numbers == 0) {
        op.ShowMessage("В журнале отправки нет записей рассылки списка «" + listName + "» со стартом " +
                           StartTimeForDisplay(startTime) + ".",
                       kCaptionInformation, MessageIcon::Information);
        return;
    }
    MailingSummaryWindow window(op, windowMemory, std::move(summary), encoding, parent);
    if (parent != nullptr)
        CenterOnParent(window);
    // Blocks until the window is closed, which is why the window can live on the stack and hold
    // plain references to op and windowMemory.
    window.exec();
}

void MailingSummaryWindow::SavePicture() {
    const QString file = FileFromDialog(this, m_windowMemory, "SaveSummaryPng", "Рисунки PNG (*.png)", "png");
    if (file.isEmpty())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is taken at its present size on the screen, so a larger window gives a larger
    // PNG. Encoding into memory first means that a failure here leaves an existing file untouched.
    if (!m_picture->grab().save(&buffer, "PNG")) {
        m_op.ShowMessage("Не удалось построить рисунок.", kCaptionError, MessageIcon::Error);
        return;
    }
    try {
        WriteFileAtomically(ToUtf8(file),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::system_error& error) {
        m_op.ShowMessage("Файл " + ToUtf8(file) + " не записан: " + SystemErrorMessage(error), kCaptionError,
                         MessageIcon::Error);
    }
}

void MailingSummaryWindow::SaveCsv() {
    const QString file =
        FileFromDialog(this, m_windowMemory, "SaveSummaryCsv", "Файлы CSV (*.csv);;Все файлы (*.*)", "csv");
    if (file.isEmpty())
        return;
    std::ostringstream out;
    WriteSummaryCsv(m_summary, out, m_encoding);
    try {
        // The view points into the stream's own buffer, so the stream must stay alive and
        // unchanged until the call returns.
        WriteFileAtomically(ToUtf8(file), out.view());
    } catch (const std::system_error& error) {
        m_op.ShowMessage("Файл " + ToUtf8(file) + " не записан: " + SystemErrorMessage(error), kCaptionError,
                         MessageIcon::Error);
    }
}

} // namespace vexlor::desktop
