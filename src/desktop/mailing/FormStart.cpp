/*
 * Runs one mailing at a time from a dialog: the operator sets the pauses and the delivery report
 * option, starts or stops the worker and watches its progress. Open fills the window for a
 * mailing, OnStart hands the setup and options to MailingWorker, and from then on the worker's
 * signals drive the controls. Frequent figures are collected in m_pending and shown by a timer;
 * changes of stage and the end of the run flush them first. A run ends in two steps, OnRunEnded
 * and then OnFinished, and the window cannot be closed before the second.
 */
#include "desktop/mailing/FormStart.h"

#include "desktop/mailing/SignalPictures.h"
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
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <utility>

namespace vexlor::desktop {
namespace {

constexpr const char* kWindowCaption = "Рассылка СМС";

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The accessible name is the text at creation. A label whose text changes later has to go through
// SetValue, or a screen reader would keep reading the first text.
QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(text);
    return label;
}

QPushButton* NamedButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // Keeps Enter in one of the spin boxes from pressing a button, such as the one that starts the
    // mailing.
    button->setAutoDefault(false);
    return button;
}

// A value label whose accessible name follows its text, so that a screen reader reads the figure.
void SetValue(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

FormStart::FormStart(MailingWindowContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
    // The operator and the settings are required and are dereferenced without further tests. The
    // sound player and the database opener get defaults below, while openJournal and arrivals may
    // be left out and are tested where they are used.
    if (m_context.op == nullptr || m_context.settings == nullptr)
        throw std::invalid_argument("the mailing window needs an operator and the settings");
    if (m_context.sounds == nullptr)
        m_context.sounds = &DesktopSoundPlayer();
    if (!m_context.openDatabase)
        m_context.openDatabase = [] { return OpenStore(); };
    // Made after the defaults are filled in, because it takes openDatabase from the context, and
    // before ConnectWorker, which needs the object.
    m_worker = std::make_unique<MailingWorker>(*m_context.op, this, m_context.reception,
                                               m_context.openDatabase, m_context.environment);
    setObjectName("formStart");
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setAccessibleName(QString::fromUtf8(kWindowCaption));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    BuildWindow();
    ConnectWorker();
}

FormStart::~FormStart() = default;

// The order matters at the end: the size is taken when all groups and buttons are in the layout,
// so anything added after setFixedSize would not be counted.
void FormStart::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildSettingsGroup());
    layout->addWidget(BuildProgressGroup());
    layout->addWidget(BuildStatisticsGroup());

    auto* buttons = new QHBoxLayout;
    m_start = NamedButton("Старт", "btnStart", this);
    m_stop = NamedButton("Стоп", "btnStop", this);
    m_close = NamedButton("Закрыть", "btnClose", this);
    m_journal = NamedButton("Журнал", "btnShowNumberLog", this);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_journal);
    layout->addLayout(buttons);
    // A fixed size, taken once: the labels that change during a run do not lay the window out again.
    layout->activate();
    setFixedSize(sizeHint());

    connect(m_start, &QPushButton::clicked, this, &FormStart::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &FormStart::OnStop);
    connect(m_close, &QPushButton::clicked, this, &FormStart::reject);
    // The run's IMEI and start time are read from the worker at the click, so the journal opens on
    // the latest run.
    connect(m_journal, &QPushButton::clicked, this, [this] {
        if (m_context.openJournal)
            m_context.openJournal(m_worker->Imei(), m_worker->StartTime());
    });
}

QGroupBox* FormStart::BuildSettingsGroup() {
    auto* group = new QGroupBox("Настройки", this);
    group->setObjectName("gbSettings");
    auto* grid = new QGridLayout(group);

    m_pause = new QSpinBox(group);
    m_pause->setObjectName("edSMSPause");
    m_pause->setRange(kMinSMSDelay, kMaxSMSDelay);
    m_pause->setSingleStep(1);
    m_pause->setAccessibleName("Пауза между СМС (сек.)");
    grid->addWidget(NamedLabel("Пауза между СМС (сек.)", "lblSMSPause", group), 0, 0);
    grid->addWidget(m_pause, 0, 1);

    m_report = new QCheckBox("Запросить отчет о доставке", group);
    m_report->setObjectName("chkReport");
    m_report->setAccessibleName(m_report->text());
    grid->addWidget(m_report, 1, 0, 1, 2);

    m_reportWait = new QSpinBox(group);
    m_reportWait->setObjectName("edReportWaitFor");
    m_reportWait->setRange(kMinReportWaitForMins, kMaxReportWaitForMins);
    m_reportWait->setSingleStep(1);
    m_reportWait->setAccessibleName("После рассылки ждать отчеты о доставке (мин.)");
    m_reportWaitLabel =
        NamedLabel("После рассылки ждать отчеты о доставке (мин.)", "lblReportWaitFor", group);
    grid->addWidget(m_reportWaitLabel, 2, 0);
    grid->addWidget(m_reportWait, 2, 1);

    // Every change goes straight into the main window's settings. A read-only spin box still takes a
    // value set through its accessible value interface (a screen reader); during a run that is undone.
    for (const auto& [box, setting] : {std::pair{m_pause, &AppSettings::SMSDelay},
                                       std::pair{m_reportWait, &AppSettings::ReportWaitForMins}})
        connect(box, &QSpinBox::valueChanged, this, [this, box, setting](int value) {
            // With a setting of 10, a 15 set from outside during a run is put back to 10. The
            // signal is blocked meanwhile, as setValue would otherwise call this handler again.
            if (box->isReadOnly()) {
                const QSignalBlocker quiet(box);
                box->setValue(m_context.settings->*setting);
                return;
            }
            // The member pointer picks the setting that belongs to the box, so one handler serves
            // both boxes.
            m_context.settings->*setting = value;
        });
    // Toggled rather than clicked: a screen reader's toggle action changes the box without a click.
    connect(m_report, &QCheckBox::toggled, this, &FormStart::OnReportClicked);
    return group;
}

QGroupBox* FormStart::BuildProgressGroup() {
    auto* group = new QGroupBox("Ход работы", this);
    group->setObjectName("gbProgress");
    auto* layout = new QVBoxLayout(group);

    auto* top = new QHBoxLayout;
    m_stage = NamedLabel("Этап:", "lblStage", group);
    top->addWidget(m_stage, 1);
    // The six level pictures share the top right place of the group; one at most is visible.
    auto* indicator = new QWidget(group);
    indicator->setObjectName("pnlLevel");
    indicator->setFixedSize(kSignalPictureWidth, kSignalPictureHeight);
    for (int level = 0; level < 6; ++level) {
        auto* picture = new QLabel(indicator);
        picture->setObjectName(QStringLiteral("imgLevel%1").arg(level));
        picture->setPixmap(SignalPicture(level));
        // The holder has no layout, so the pictures are placed by hand, one on top of another. All
        // start hidden, and OnSignal shows the one that applies.
        picture->setGeometry(0, 0, kSignalPictureWidth, kSignalPictureHeight);
        picture->hide();
        m_levels[static_cast<std::size_t>(level)] = picture;
    }
    top->addWidget(indicator, 0, Qt::AlignRight | Qt::AlignTop);
    layout->addLayout(top);

    m_progress = new QProgressBar(group);
    m_progress->setObjectName("ProgressBar");
    m_progress->setAccessibleName("Ход работы");
    m_progress->setFormat("%p%");
    // A style that paints with the palette, so that the waiting stage's red shows on every desktop theme.
    m_progressStyle.reset(QStyleFactory::create("Fusion"));
    // setStyle does not take ownership, so m_progressStyle keeps the style alive for the bar. If
    // the style cannot be created, the bar keeps the application's.
    if (m_progressStyle)
        m_progress->setStyle(m_progressStyle.get());
    layout->addWidget(m_progress);

    m_currentNumber = NamedLabel(kCurrentNumberLabel, "lblCurrentNumber", group);
    layout->addWidget(m_currentNumber);
    layout->addWidget(NamedLabel("Текст СМС:", "lblTextSMS", group));
    m_text = new QPlainTextEdit(group);
    m_text->setObjectName("memoTextSMS");
    m_text->setAccessibleName("Текст СМС:");
    m_text->setReadOnly(true);
    // A fixed size makes a long message scroll inside the field instead of enlarging the window.
    m_text->setFixedSize(400, 80);
    layout->addWidget(m_text);
    return group;
}

QGroupBox* FormStart::BuildStatisticsGroup() {
    auto* group = new QGroupBox("Статистика", this);
    group->setObjectName("gbStatistics");
    auto* grid = new QGridLayout(group);
    // Adds one line of caption and figure and returns both labels. The reports line alone keeps
    // its caption, because ShowReportControls greys it together with the figure.
    const auto row = [&](int at, const char* caption, const char* captionName, const char* valueName) {
        QLabel* label = NamedLabel(caption, captionName, group);
        QLabel* value = NamedLabel("0", valueName, group);
        grid->addWidget(label, at, 0);
        grid->addWidget(value, at, 1);
        return std::pair{label, value};
    };
    m_total = row(0, "Всего номеров:", "lblTotalCaption", "lblTotal").second;
    m_processed = row(1, "Обработано:", "lblProcessedCaption", "lblProcessed").second;
    m_sent = row(2, "Успешно отправлено:", "lblSentCaption", "lblSent").second;
    std::tie(m_reportsCaption, m_reports) =
        row(3, "Получено отчетов о доставке:", "lblReportsCaption", "lblReports");
    grid->setColumnStretch(1, 1);
    return group;
}

// Two kinds of signals are joined here. Number, text, statistics and progress merely leave their
// latest value in m_pending; stage, signal level, sounds, arrivals and the end of the run are
// handled as they come.
void FormStart::ConnectWorker() {
    MailingWorker* w = m_worker.get();
    connect(w, &MailingWorker::runStarted, this, &FormStart::OnRunStarted);
    connect(w, &MailingWorker::stageChanged, this, &FormStart::OnStage);
    // The figures of every number are gathered and shown together at most every 40 ms, so that a fast
    // run does not repaint the window several times per number.
    connect(w, &MailingWorker::currentNumberChanged, this, [this](const QString& label) {
        // A newer value overwrites one not yet shown, so a number that passes within one interval
        // may never appear in the window.
        m_pending.number = label;
        ScheduleRefresh();
    });
    connect(w, &MailingWorker::textChanged, this, [this](const QString& text) {
        m_pending.text = text;
        ScheduleRefresh();
    });
    connect(w, &MailingWorker::statisticsChanged, this,
            [this](int total, int processed, int sent, int reports) {
                m_pending.statistics = std::array<int, 4>{total, processed, sent, reports};
                ScheduleRefresh();
            });
    connect(w, &MailingWorker::progressChanged, this, [this](int position, int maximum) {
        m_pending.progress = std::pair{position, maximum};
        ScheduleRefresh();
    });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(40);
    connect(&m_refresh, &QTimer::timeout, this, &FormStart::Refresh);
    connect(w, &MailingWorker::signalChanged, this, &FormStart::OnSignal);
    connect(w, &MailingWorker::runEnded, this, &FormStart::OnRunEnded);
    connect(w, &MailingWorker::informationBeep, this, [this] { m_context.sounds->Play(kRunCompleteSound); });
    connect(w, &MailingWorker::arrival, this, [this](const QString& sender, const QString& text) {
        if (m_context.arrivals != nullptr)
            m_context.arrivals->NotifyArrival(sender.toStdString(), text.toStdString());
    });
    connect(w, &MailingWorker::finished, this, &FormStart::OnFinished);
}

// A running timer is left alone. Restarting it at each signal would put the display off for as
// long as signals came less than 40 ms apart; as it is, changes at 0, 15 and 30 ms are shown
// together at about 40.
void FormStart::ScheduleRefresh() {
    if (!m_refresh.isActive())
        m_refresh.start();
}

// Called by the timer and also directly when the display must be up to date at once; stopping the
// timer then saves a second, empty pass.
void FormStart::Refresh() {
    m_refresh.stop();
    // Takes the collected values and leaves m_pending empty in one step. Parts that did not change
    // since the last pass are unset and their controls stay untouched.
    PendingView pending = std::exchange(m_pending, {});
    if (pending.number)
        SetValue(m_currentNumber, *pending.number);
    // Setting the same text again would throw away the operator's scroll position and selection.
    if (pending.text && m_text->toPlainText() != *pending.text)
        m_text->setPlainText(*pending.text);
    if (pending.statistics) {
        const auto& [total, processed, sent, reports] = *pending.statistics;
        OnStatistics(total, processed, sent, reports);
    }
    if (pending.progress) {
        // The maximum goes first because the bar ignores a value outside its range: at a maximum
        // of 100, position 120 of 200 would be dropped.
        m_progress->setMaximum(pending.progress->second);
        m_progress->setValue(pending.progress->first);
    }
}

// The window lives on the stack for one modal showing, so the worker it owns goes with it when
// exec returns.
void FormStart::ShowMailing(QWidget* parent, MailingWindowContext context, const MailingSetup& setup) {
    FormStart window(std::move(context), parent);
    window.Open(setup);
    window.exec();
}

void FormStart::Open(const MailingSetup& setup) {
    // Values still waiting from an earlier run must not be painted over the fresh window.
    m_refresh.stop();
    m_pending = {};
    // The setup is kept for the life of this opening: OnStart passes it to each run and takes the
    // list's name from it for the message.
    m_setup = setup;
    const AppSettings& settings = *m_context.settings;
    {
        // Filling the fields is not an edit of the settings.
        const QSignalBlocker pause(m_pause);
        const QSignalBlocker wait(m_reportWait);
        m_pause->setValue(settings.SMSDelay);
        m_reportWait->setValue(settings.ReportWaitForMins);
        m_report->setChecked(settings.ReportRequire);
    }
    // setChecked emits nothing when the box already has that state, so the controls that depend on
    // it are set here explicitly.
    ShowReportControls();
    SetSettingsReadOnly(false);
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    // Stop becomes available when the worker reports the start of a run, not when Start is
    // pressed.
    m_stop->setEnabled(false);
    m_journal->setEnabled(false);
    m_journalAvailable = false;
    m_text->clear();
    SetProgressRed(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    OnStatistics(0, 0, 0, 0);
    SetValue(m_currentNumber, kCurrentNumberLabel);
}

void FormStart::OnStart() {
    if (m_worker->IsRunning()) {
        // A stopped run is still unwinding and holds the list; as the list's lock would say.
        const std::string pattern = kListInUseText;
        const std::size_t at = pattern.find("%s");
        // Puts the list's name in place of the two characters "%s": the pattern "A %s B" and the
        // list "X" give "A X B". The pattern has to contain "%s", as the result of find is used
        // untested.
        const std::string text = pattern.substr(0, at) + m_setup.listName + pattern.substr(at + 2);
        m_context.op->ShowMessage(text, kCaptionWarning, MessageIcon::Error);
        return;
    }
    // Nothing may close the window or open the journal until the run's end steps have run.
    m_start->setEnabled(false);
    // This button's state is also what reject and closeEvent test, so disabling it blocks Escape
    // and the title bar as well.
    m_close->setEnabled(false);
    m_journal->setEnabled(false);
    // The options are built from the settings as they stand at this moment.
    m_worker->Start(m_setup, MailingOptionsFrom(*m_context.settings));
}

// Asks the worker to stop and does not wait for it. Start is enabled at once, but until the worker
// has finished, pressing it brings the message that the list is in use; closing stays blocked
// until OnFinished.
void FormStart::OnStop() {
    m_worker->RequestStop();
    m_stop->setEnabled(false);
    m_start->setEnabled(true);
}

void FormStart::OnReportClicked() {
    // While the settings are read-only the mouse and the keyboard cannot reach the box, but a screen
    // reader's toggle action can: its change is undone.
    if (m_pause->isReadOnly()) {
        // Without the blocker, putting the box back would emit toggled and enter this handler
        // again.
        const QSignalBlocker quiet(m_report);
        m_report->setChecked(m_context.settings->ReportRequire);
        return;
    }
    m_context.settings->ReportRequire = m_report->isChecked();
    ShowReportControls();
}

// Greys all that has meaning only with delivery reports: the waiting time, its label and the
// reports line of the statistics.
void FormStart::ShowReportControls() {
    const bool on = m_report->isChecked();
    m_reportWait->setEnabled(on);
    m_reportWaitLabel->setEnabled(on);
    m_reportsCaption->setEnabled(on);
    m_reports->setEnabled(on);
}

// Switches the three settings together, which lets OnReportClicked read the state of the check box
// from m_pause.
void FormStart::SetSettingsReadOnly(bool readOnly) {
    m_pause->setReadOnly(readOnly);
    m_reportWait->setReadOnly(readOnly);
    // A check box has no read-only state; it ignores the mouse and the keyboard instead.
    m_report->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    m_report->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// The settings are locked when the run has really begun. The bar may still be red from the waiting
// stage of the run before.
void FormStart::OnRunStarted() {
    m_stop->setEnabled(true);
    SetSettingsReadOnly(true);
    SetProgressRed(false);
}

void FormStart::OnStage(int stage) {
    // Brings out the last figures of the stage that ends before the caption of the next one
    // appears.
    Refresh();
    SetValue(m_stage, QString::fromUtf8(StageText(static_cast<MailingStage>(stage))));
    // The bar stays red after this stage, until the next run starts or Open resets the window.
    if (static_cast<MailingStage>(stage) == MailingStage::WaitingForReports)
        SetProgressRed(true);
}

void FormStart::SetProgressRed(bool red) {
    // Starts from the style's own palette each time, so a call with false removes the red without
    // a remembered colour.
    QPalette palette = m_progress->style()->standardPalette();
    if (red)
        palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
    m_progress->setPalette(palette);
}

// Open calls this with four zeros, so ShareText also gets a total of 0.
void FormStart::OnStatistics(int total, int processed, int sent, int reports) {
    SetValue(m_total, QString::number(total));
    SetValue(m_processed, Qs(ShareText(processed, total)));
    SetValue(m_sent, Qs(ShareText(sent, total)));
    SetValue(m_reports, Qs(ShareText(reports, total)));
}

// Goes through all pictures, so the one shown before is hidden in the same pass. Level 3 leaves
// imgLevel3 alone in sight; a level outside 0 to 5, such as -1, matches none and clears the place.
void FormStart::OnSignal(int level, const QString& hint) {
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

void FormStart::OnRunEnded(bool journalAvailable) {
    Refresh();
    // The settings are editable again at once; the buttons wait for the rest of the end steps.
    SetSettingsReadOnly(false);
    m_stop->setEnabled(false);
    // Only remembered here; OnFinished applies it to the button when the worker is done.
    m_journalAvailable = journalAvailable;
}

// The last step of a run, and the one that allows closing again. It repeats the unlocking done in
// OnRunEnded, so the controls come back even when a run finishes without that signal.
void FormStart::OnFinished() {
    Refresh();
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    m_stop->setEnabled(false);
    SetSettingsReadOnly(false);
    m_journal->setEnabled(m_journalAvailable);
    // Emitted once the buttons have their final state, so a receiver finds the window ready for
    // use.
    emit runFinished();
    // An error from the run is thrown last, when the window is usable again and the receivers have
    // been told.
    if (std::exception_ptr error = m_worker->Error())
        std::rethrow_exception(error); // to the program's error box and exception log
}

// The Close button and Escape both come through here, and both are refused while a run holds the
// window.
void FormStart::reject() {
    if (!m_close->isEnabled())
        return;
    QDialog::reject();
}

void FormStart::closeEvent(QCloseEvent* event) {
    if (!m_close->isEnabled()) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vexlor::desktop
