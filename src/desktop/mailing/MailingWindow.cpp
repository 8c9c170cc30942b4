#include "desktop/mailing/MailingWindow.h"

#include "base/FillIn.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/mailing/MailingScheduleBox.h"
#include "desktop/mailing/ModemRowsGroup.h"
#include "desktop/mailing/SignalPictures.h"
#include "desktop/mailing/StillGroupBox.h"
#include "journals/JournalText.h"
#include "mailing/MailingStatistics.h"
#include "mailing/MailingTexts.h"
#include "store/StoreLocation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <utility>

namespace vexlor::desktop {
namespace {

constexpr const char* kWindowCaption = "Рассылка СМС";
constexpr const char* kSameModemText = "Отправлять номеру всегда с одного модема";
// The least time between two showings of the run's figures, in milliseconds.
constexpr int kRefreshMs = 200;

// A label that a screen reader reads by its text.
QLabel* Label(const QString& text, const char* name, QWidget* parent) {
    return Named(new QLabel(text, parent), name, text);
}

// None of the window's buttons is pressed by Enter.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = Named(new QPushButton(text, parent), name, text);
    button->setAutoDefault(false);
    return button;
}

// The stage label once the run's end steps are done.
constexpr const char* kRunOverText = "Рассылка завершена";

// A value label whose accessible name follows its text, so that a screen reader reads the figure. An
// unchanged text is not set again: a label repaints (and may lay its window out again) on every setText.

void SetValue(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

MailingWindow::MailingWindow(MailingWindowContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
    if (m_context.op == nullptr || m_context.settings == nullptr)
        throw std::invalid_argument("the mailing window needs an operator and the settings");
    if (m_context.sounds == nullptr)
        m_context.sounds = &DesktopSoundPlayer();
    if (!m_context.openDatabase)
        m_context.openDatabase = [] { return OpenStore(); };
    m_worker = std::make_unique<MailingWorker>(*m_context.op, this, m_context.reception,
                                               m_context.openDatabase, m_context.environment);
    m_worker->storedArrivals = m_context.arrivals;
    setWindowTitle(kWindowCaption);
    Named(this, "formStart", kWindowCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    BuildWindow();
    ConnectWorker();
}

MailingWindow::~MailingWindow() = default;

void MailingWindow::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildSettingsGroup());
    m_schedule = new MailingScheduleBox(*m_context.settings, this);
    layout->addWidget(m_schedule);
    layout->addWidget(BuildProgressGroup());
    if (!m_context.morePorts.empty()) {
        m_modems = new ModemRowsGroup(m_context.morePorts.size() + 1, this);
        layout->addWidget(m_modems);
    }
    layout->addWidget(BuildStatisticsGroup());

    auto* buttons = new QHBoxLayout;
    m_start = Button("Старт", "btnStart", this);
    m_stop = Button("Стоп", "btnStop", this);
    m_close = Button("Закрыть", "btnClose", this);
    m_journal = Button("Журнал", "btnShowNumberLog", this);
    m_summary = Button("Итоги", "btnSummary", this);
    m_summary->setToolTip("Итоги рассылки");
    m_summary->setAccessibleName("Итоги рассылки");
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_journal);
    buttons->addWidget(m_summary);
    layout->addLayout(buttons);
    // A fixed size, taken once: the labels that change during a run do not lay the window out again.
    layout->activate();
    setFixedSize(sizeHint());
    for (QLabel* label : {m_currentNumber, m_total, m_processed, m_sent, m_reports})
        label->setTextFormat(Qt::PlainText); // no test for rich text with every figure

    connect(m_start, &QPushButton::clicked, this, &MailingWindow::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &MailingWindow::OnStop);
    connect(m_close, &QPushButton::clicked, this, &MailingWindow::reject);
    connect(m_journal, &QPushButton::clicked, this, [this] {
        if (m_context.openJournal)
            m_context.openJournal(m_worker->Imeis(), m_worker->StartTime());
    });
    connect(m_summary, &QPushButton::clicked, this, [this] {
        if (m_context.openSummary)
            m_context.openSummary(m_setup.listName, FormatStartTime(m_worker->StartTime()));
    });
}

QGroupBox* MailingWindow::BuildSettingsGroup() {
    auto* group = Named(new StillGroupBox("Настройки", this), "gbSettings");
    auto* grid = new QGridLayout(group);

    m_pause = Named(new QSpinBox(group), "edSMSPause", "Пауза между СМС (сек.)");
    m_pause->setRange(kMinSMSDelay, kMaxSMSDelay);
    m_pause->setSingleStep(1);
    grid->addWidget(Label("Пауза между СМС (сек.)", "lblSMSPause", group), 0, 0);
    grid->addWidget(m_pause, 0, 1);

    m_report =
        Named(new QCheckBox("Запросить отчет о доставке", group), "chkReport", "Запросить отчет о доставке");
    grid->addWidget(m_report, 1, 0, 1, 2);

    m_reportWait =
        Named(new QSpinBox(group), "edReportWaitFor", "После рассылки ждать отчеты о доставке (мин.)");
    m_reportWait->setRange(kMinReportWaitForMins, kMaxReportWaitForMins);
    m_reportWait->setSingleStep(1);
    m_reportWaitLabel = Label("После рассылки ждать отчеты о доставке (мин.)", "lblReportWaitFor", group);
    grid->addWidget(m_reportWaitLabel, 2, 0);
    grid->addWidget(m_reportWait, 2, 1);

    // Every change goes straight into the main window's settings. A read-only spin box still takes a
    // value set through its accessible value interface (a screen reader); during a run that is undone.
    for (const auto& [box, setting] : {std::pair{m_pause, &AppSettings::SMSDelay},
                                       std::pair{m_reportWait, &AppSettings::ReportWaitForMins}})
        connect(box, &QSpinBox::valueChanged, this, [this, box, setting](int value) {
            if (box->isReadOnly()) {
                const QSignalBlocker quiet(box);
                box->setValue(m_context.settings->*setting);
                return;
            }
            m_context.settings->*setting = value;
        });
    // Toggled rather than clicked: a screen reader's toggle action changes the box without a click.
    connect(m_report, &QCheckBox::toggled, this, &MailingWindow::OnReportClicked);

    // Several modems: a recipient may always see the same sender.
    if (!m_context.morePorts.empty()) {
        m_sameModem = Named(new QCheckBox(kSameModemText, group), "chkSameModem", kSameModemText);
        grid->addWidget(m_sameModem, 3, 0, 1, 2);
        connect(m_sameModem, &QCheckBox::toggled, this, [this](bool on) {
            if (m_pause->isReadOnly()) {
                const QSignalBlocker quiet(m_sameModem);
                m_sameModem->setChecked(m_context.settings->SameModemPerNumber);
                return;
            }
            m_context.settings->SameModemPerNumber = on;
        });
    }
    return group;
}

QGroupBox* MailingWindow::BuildProgressGroup() {
    auto* group = Named(new StillGroupBox("Ход работы", this), "gbProgress");
    auto* layout = new QVBoxLayout(group);

    auto* top = new QHBoxLayout;
    m_stage = Label("Этап:", "lblStage", group);
    top->addWidget(m_stage, 1);
    // The six level pictures share the top right place of the group; one at most is visible.
    auto* indicator = Named(new QWidget(group), "pnlLevel");
    indicator->setFixedSize(kSignalPictureWidth, kSignalPictureHeight);
    for (int level = 0; level < 6; ++level) {
        auto* picture = new QLabel(indicator);
        picture->setObjectName(QStringLiteral("imgLevel%1").arg(level));
        picture->setPixmap(SignalPicture(level));
        picture->setGeometry(0, 0, kSignalPictureWidth, kSignalPictureHeight);
        picture->hide();
        m_levels[static_cast<std::size_t>(level)] = picture;
    }
    top->addWidget(indicator, 0, Qt::AlignRight | Qt::AlignTop);
    layout->addLayout(top);

    m_progress = Named(new QProgressBar(group), "ProgressBar", "Ход работы");
    m_progress->setFormat("%p%");
    // A style that paints with the palette, so that the waiting stage's red shows on every desktop theme.
    m_progressStyle.reset(QStyleFactory::create("Fusion"));
    if (m_progressStyle)
        m_progress->setStyle(m_progressStyle.get());
    layout->addWidget(m_progress);

    m_currentNumber = Label(kCurrentNumberLabel, "lblCurrentNumber", group);
    layout->addWidget(m_currentNumber);
    layout->addWidget(Label("Текст СМС:", "lblTextSMS", group));
    m_text = Named(new QPlainTextEdit(group), "memoTextSMS", "Текст СМС:");
    m_text->setReadOnly(true);
    m_textGuard = new ReadOnlyTextGuard(m_text);
    // Four lines of some fifty letters: 400 x 80 with the usual font, more with a larger one.
    const QFontMetrics metrics = m_text->fontMetrics();
    const int frame = 2 * (m_text->frameWidth() + qCeil(m_text->document()->documentMargin()));
    m_text->setFixedSize(std::max(400, 50 * metrics.averageCharWidth() + frame),
                         std::max(80, 4 * metrics.lineSpacing() + frame));
    layout->addWidget(m_text);
    return group;
}

QGroupBox* MailingWindow::BuildStatisticsGroup() {
    auto* group = Named(new StillGroupBox("Статистика", this), "gbStatistics");
    auto* grid = new QGridLayout(group);
    const auto row = [&](int at, const char* caption, const char* captionName, const char* valueName) {
        QLabel* label = Label(caption, captionName, group);
        QLabel* value = Label("0", valueName, group);
        grid->addWidget(label, at, 0);
        grid->addWidget(value, at, 1);
        return std::pair{label, value};
    };
    m_total = row(0, "Всего номеров:", "lblTotalCaption", "lblTotal").second;
    m_processed = row(1, "Обработано:", "lblProcessedCaption", "lblProcessed").second;
    m_sent = row(2, "Успешно отправлено:", "lblSentCaption", "lblSent").second;
    std::tie(m_reportsCaption, m_reports) =
        row(3, "Получено отчетов о доставке:", "lblReportsCaption", "lblReports");
    m_stopListed = row(4, "Пропущено (стоп-лист):", "lblStopListedCaption", "lblStopListed").second;
    grid->setColumnStretch(1, 1);
    return group;
}

void MailingWindow::ConnectWorker() {
    MailingWorker* w = m_worker.get();
    connect(w, &MailingWorker::runStarted, this, &MailingWindow::OnRunStarted);
    connect(w, &MailingWorker::stageChanged, this, &MailingWindow::OnStage);
    connect(w, &MailingWorker::waitChanged, this, [this](const QString& text) { SetValue(m_stage, text); });
    // The figures of the numbers are taken from the run and shown at most five times a second: a fast
    // run would otherwise repaint the window for every number (some 0.6 ms of this thread each time),
    // faster than anyone reads the figures. A stage change and the end of a run show the latest figures
    // at once, so the last ones are exact.
    connect(w, &MailingWorker::figuresChanged, this, &MailingWindow::ScheduleRefresh);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &MailingWindow::Refresh);
    connect(w, &MailingWorker::signalChanged, this, &MailingWindow::OnSignal);
    connect(w, &MailingWorker::runEnded, this, &MailingWindow::OnRunEnded);
    connect(w, &MailingWorker::informationBeep, this, [this] { m_context.sounds->Play(kRunCompleteSound); });
    connect(w, &MailingWorker::arrival, this, [this](const QString& sender, const QString& text) {
        if (m_context.arrivals != nullptr)
            m_context.arrivals->NotifyArrival(ToUtf8(sender), ToUtf8(text));
    });
    connect(w, &MailingWorker::finished, this, &MailingWindow::OnFinished);
}

void MailingWindow::ScheduleRefresh() {
    if (!m_refresh.isActive())
        m_refresh.start();
}

void MailingWindow::Refresh() {
    m_refresh.stop();
    const MailingWorker::Figures figures = m_worker->TakeFigures();
    if (figures.number)
        SetValue(m_currentNumber, ToQt(*figures.number));
    // Compared with the text last shown: reading the text back from the box lays its document out. The
    // document takes the new text directly: the box's own setPlainText lays the text out several times
    // over to reset formats and the cursor of an editor, which a read-only box does not need.
    if (figures.text) {
        if (const QString text = ToQt(*figures.text); text != m_shownText) {
            m_shownText = text;
            m_textGuard->Change([this] {
                m_text->document()->setPlainText(m_shownText);
                m_text->verticalScrollBar()->setValue(0);
            });
        }
    }
    if (m_modems != nullptr) {
        // The first modem's run says what a single run would; the list's figures are the mailing's.
        if (figures.modems && figures.totals) {
            m_modems->Show(*figures.modems, *figures.totals);
            m_totals = *figures.totals;
            m_reportsCount = 0;
            for (const ModemFigures& modem : *figures.modems)
                m_reportsCount += modem.reports;
            ShowTotals(*m_totals);
        }
        if (figures.progress && !(m_sendingStage && m_totals)) {
            m_progress->setMaximum(figures.progress->second);
            m_progress->setValue(figures.progress->first);
        }
        return;
    }
    if (const auto& s = figures.statistics) {
        OnStatistics(s->total, s->processed, s->sent, s->reports);
        SetValue(m_stopListed, QString::number(s->stopListed));
    }
    if (figures.progress) {
        m_progress->setMaximum(figures.progress->second);
        m_progress->setValue(figures.progress->first);
    }
}

void MailingWindow::ShowTotals(const JointTotals& totals) {
    OnStatistics(totals.total, totals.processed, totals.sent, m_reportsCount);
    SetValue(m_stopListed, QString::number(totals.stopListed));
    if (m_sendingStage) {
        m_progress->setMaximum(totals.total);
        m_progress->setValue(totals.processed);
    }
}

void MailingWindow::ShowMailing(QWidget* parent, MailingWindowContext context, const MailingSetup& setup) {
    MailingWindow window(std::move(context), parent);
    window.Open(setup);
    window.exec();
}

void MailingWindow::Open(const MailingSetup& setup) {
    m_refresh.stop();
    m_worker->TakeFigures(); // what an earlier run left is not shown
    m_setup = setup;
    const AppSettings& settings = *m_context.settings;
    {
        // Filling the fields is not an edit of the settings.
        const QSignalBlocker pause(m_pause);
        const QSignalBlocker wait(m_reportWait);
        m_pause->setValue(settings.SMSDelay);
        m_reportWait->setValue(settings.ReportWaitForMins);
        m_report->setChecked(settings.ReportRequire);
        if (m_sameModem != nullptr) {
            const QSignalBlocker same(m_sameModem);
            m_sameModem->setChecked(settings.SameModemPerNumber);
        }
    }
    ShowReportControls();
    m_schedule->Load(m_context.environment.hooks.clock->Now());
    // A resend says which mailing's failed numbers it sends to until Start.
    SetValue(m_stage, setup.resendFailedOf.empty() ? QString("Этап:")
                                                   : ToQt("Повтор неудачных из рассылки от " +
                                                          StartTimeForDisplay(setup.resendFailedOf)));
    SetSettingsReadOnly(false);
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    m_stop->setEnabled(false);
    m_journal->setEnabled(false);
    m_summary->setEnabled(false);
    m_journalAvailable = false;
    m_textGuard->Change([this] { m_text->clear(); });
    m_shownText.clear();
    SetProgressRed(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    OnStatistics(0, 0, 0, 0);
    SetValue(m_currentNumber, kCurrentNumberLabel);
    m_totals.reset();
    m_reportsCount = 0;
    m_sendingStage = false;
    if (m_modems != nullptr) {
        std::vector<std::string> ports{setup.portName};
        ports.insert(ports.end(), m_context.morePorts.begin(), m_context.morePorts.end());
        m_modems->Reset(ports);
    }
}

void MailingWindow::OnStart() {
    if (m_worker->IsRunning()) {
        // A stopped run is still unwinding and holds the list; as the list's lock would say.
        m_context.op->ShowMessage(FillIn(kListInUseText, {m_setup.listName}), kCaptionWarning,
                                  MessageIcon::Error);
        return;
    }
    // Nothing may close the window or open the journal until the run's end steps have run.
    m_start->setEnabled(false);
    m_close->setEnabled(false);
    m_journal->setEnabled(false);
    m_summary->setEnabled(false);
    m_runStarted = false;
    m_totals.reset();
    m_reportsCount = 0;
    m_sendingStage = false;
    MailingOptions options = MailingOptionsFrom(*m_context.settings);
    m_schedule->ApplyTo(options);
    // A list another copy of the program is mailing: the operator may join this copy's modems to it.
    options.join = JoinRunning::Ask;
    options.sameModemPerNumber = m_context.settings->SameModemPerNumber;
    m_worker->Start(m_setup, options, m_context.morePorts);
}

void MailingWindow::OnStop() {
    m_worker->RequestStop();
    m_stop->setEnabled(false);
    m_start->setEnabled(true);
}

void MailingWindow::OnReportClicked() {
    // While the settings are read-only the mouse and the keyboard cannot reach the box, but a screen
    // reader's toggle action can: its change is undone.
    if (m_pause->isReadOnly()) {
        const QSignalBlocker quiet(m_report);
        m_report->setChecked(m_context.settings->ReportRequire);
        return;
    }
    m_context.settings->ReportRequire = m_report->isChecked();
    ShowReportControls();
}

void MailingWindow::ShowReportControls() {
    const bool on = m_report->isChecked();
    m_reportWait->setEnabled(on);
    m_reportWaitLabel->setEnabled(on);
    m_reportsCaption->setEnabled(on);
    m_reports->setEnabled(on);
}

void MailingWindow::SetSettingsReadOnly(bool readOnly) {
    m_pause->setReadOnly(readOnly);
    m_reportWait->setReadOnly(readOnly);
    // A check box has no read-only state; it ignores the mouse and the keyboard instead.
    for (QCheckBox* box : {m_report, m_sameModem}) {
        if (box == nullptr)
            continue;
        box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    }
    m_schedule->SetReadOnly(readOnly);
}

void MailingWindow::OnRunStarted() {
    m_runStarted = true;
    m_stop->setEnabled(true);
    SetSettingsReadOnly(true);
    SetProgressRed(false);
}

void MailingWindow::OnStage(int stage) {
    Refresh();
    m_sendingStage = static_cast<MailingStage>(stage) == MailingStage::Sending;
    SetValue(m_stage, ToQt(StageText(static_cast<MailingStage>(stage))));
    if (static_cast<MailingStage>(stage) == MailingStage::WaitingForReports)
        SetProgressRed(true);
}

void MailingWindow::SetProgressRed(bool red) {
    QPalette palette = m_progress->style()->standardPalette();
    if (red)
        palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
    m_progress->setPalette(palette);
}

void MailingWindow::OnStatistics(int total, int processed, int sent, int reports) {
    SetValue(m_total, QString::number(total));
    SetValue(m_processed, ToQt(ShareText(processed, total)));
    SetValue(m_sent, ToQt(ShareText(sent, total)));
    SetValue(m_reports, ToQt(ShareText(reports, total)));
}

void MailingWindow::OnSignal(int level, const QString& hint) {
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        QLabel* picture = m_levels[i];
        const bool shown = static_cast<int>(i) == level;
        if (shown) {
            picture->setToolTip(hint);
            picture->setAccessibleName(hint);
        }
        picture->setVisible(shown);
    }
}

void MailingWindow::OnRunEnded(bool journalAvailable) {
    Refresh();
    // The settings are editable again at once; the buttons wait for the rest of the end steps.
    SetSettingsReadOnly(false);
    m_stop->setEnabled(false);
    m_journalAvailable = journalAvailable;
}

void MailingWindow::OnFinished() {
    Refresh();
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    m_stop->setEnabled(false);
    SetSettingsReadOnly(false);
    m_journal->setEnabled(m_journalAvailable);
    m_summary->setEnabled(m_journalAvailable);
    if (m_runStarted) {
        // The operator sees that nothing is going on any more: the waiting stage's red goes too.
        SetValue(m_stage, QString::fromUtf8(kRunOverText));
        SetProgressRed(false);
    }
    emit runFinished();
    if (std::exception_ptr error = m_worker->Error())
        std::rethrow_exception(error); // to the program's error box and exception log
}

void MailingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The labels that change with every number keep the place the layout has given them by now: a label
    // of a fixed size does not ask the layout to run again when its text changes.
    if (!m_labelsPinned) {
        m_labelsPinned = true;
        for (QLabel* label : {m_currentNumber, m_total, m_processed, m_sent, m_reports})
            label->setFixedSize(label->size());
        if (m_modems != nullptr)
            m_modems->PinSizes();
    }
}

void MailingWindow::reject() {
    if (!m_close->isEnabled())
        return;
    QDialog::reject();
}

void MailingWindow::closeEvent(QCloseEvent* event) {
    if (!m_close->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vexlor::desktop
