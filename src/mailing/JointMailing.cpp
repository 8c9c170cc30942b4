#include "mailing/JointMailing.h"

#include "mailing/MailingTexts.h"

namespace vexlor {

const char* ModemRunStateText(ModemRunState state) {
    switch (state) {
    case ModemRunState::Waiting:
        return "Ожидание";
    case ModemRunState::Preparing:
        return "Подготовка";
    case ModemRunState::Sending:
        return "Рассылка";
    case ModemRunState::WaitingForReports:
        return "Ожидание отчетов";
    case ModemRunState::Finished:
        return "Закончил";
    case ModemRunState::Stopped:
        return "Остановлен";
    case ModemRunState::DroppedOut:
        return "Выбыл";
    case ModemRunState::NotStarted:
        return "Не запущен";
    }
    return "";
}

// One modem's place in the mailing: its run (while it exists) and its figures.
struct JointMailing::Seat {
    std::string port;
    ModemFigures figures;
    MailingStatistics statistics;
    MailingRun* run = nullptr; // under the mailing's mutex, while the run exists
    bool errorShown = false;
};

// The run's figures, copied under the mailing's mutex; the first run's also go to the window's observer.
class JointMailing::RunObserver : public MailingObserver {
public:
    RunObserver(JointMailing& mailing, std::size_t index, MailingObserver* forward, Database& db)
        : m_mailing(mailing), m_index(index), m_forward(forward), m_db(db) {}
    void Attach(const MailingRun* run) { m_run = run; }

    void RunStarted() override {
        Update([](ModemFigures& f) { f.state = ModemRunState::Preparing; });
        if (m_forward)
            m_forward->RunStarted();
    }
    void StageChanged(MailingStage stage) override {
        Update([stage](ModemFigures& f) {
            if (f.state != ModemRunState::Preparing || stage == MailingStage::WaitingForReports)
                f.state = stage == MailingStage::Sending ? ModemRunState::Sending
                                                         : ModemRunState::WaitingForReports;
        });
        if (m_forward)
            m_forward->StageChanged(stage);
    }
    void CurrentNumberChanged(const std::string& label) override {
        const std::string prefix = std::string(kCurrentNumberLabel) + " ";
        const std::string number = label.rfind(prefix, 0) == 0 ? label.substr(prefix.size()) : std::string();
        Update([&](ModemFigures& f) {
            f.currentNumber = number;
            if (!number.empty())
                f.state = ModemRunState::Sending;
        });
        if (m_forward)
            m_forward->CurrentNumberChanged(label);
    }
    void TextChanged(const std::string& text) override {
        if (m_forward)
            m_forward->TextChanged(text);
    }
    void WaitChanged(GateReason reason, const std::string& stageText) override {
        if (m_forward)
            m_forward->WaitChanged(reason, stageText);
    }
    void StatisticsChanged(const MailingStatistics& statistics) override {
        {
            std::lock_guard lock(m_mailing.m_mutex);
            Seat& seat = *m_mailing.m_seats[m_index];
            seat.statistics = statistics;
            seat.figures.reports = statistics.reports;
            CopyCounts(seat.figures);
        }
        m_mailing.Changed();
        if (m_forward)
            m_forward->StatisticsChanged(statistics);
    }
    void ProgressChanged(int position, int maximum) override {
        if (m_forward)
            m_forward->ProgressChanged(position, maximum);
    }
    void SignalChanged(const SignalIndicator& signal) override {
        Update([&](ModemFigures& f) {
            f.signal = signal;
            f.hasSignal = true;
        });
        if (m_forward)
            m_forward->SignalChanged(signal);
    }
    void RunEnded(bool journal) override {
        Update([](ModemFigures& f) { f.currentNumber.clear(); });
        if (m_forward)
            m_forward->RunEnded(journal);
    }
    void InformationBeep() override {
        if (m_forward)
            m_forward->InformationBeep();
    }
    void SendsInDoubt(const std::vector<std::string>& numbers) override {
        if (m_forward)
            m_forward->SendsInDoubt(numbers);
    }
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        if (m_forward)
            m_forward->NotifyArrival(sender, text);
    }
    void ArrivalStored(const ReceivedLogRow& record) override {
        if (m_mailing.m_hooks.arrivalStored)
            m_mailing.m_hooks.arrivalStored(m_index, record);
    }
    void ReportApplied(std::int64_t recordId) override {
        if (m_mailing.m_hooks.reportApplied)
            m_mailing.m_hooks.reportApplied(m_index, m_db, recordId);
    }

private:
    // Called on the run's thread, so the run's own figures may be read.
    void CopyCounts(ModemFigures& f) const {
        if (m_run == nullptr)
            return;
        f.imei = m_run->Imei();
        f.sent = m_run->Counts().sent;
        f.errors = m_run->Counts().failed;
        f.inDoubt = m_run->Counts().inDoubt;
        f.stopListed = m_run->Counts().stopListed;
    }
    template <typename Change> void Update(Change&& change) {
        {
            std::lock_guard lock(m_mailing.m_mutex);
            ModemFigures& figures = m_mailing.m_seats[m_index]->figures;
            change(figures);
            CopyCounts(figures);
        }
        m_mailing.Changed();
    }

    JointMailing& m_mailing;
    std::size_t m_index;
    MailingObserver* m_forward;
    Database& m_db;
    const MailingRun* m_run = nullptr;
};

// The operator of one run: one question or message of the whole mailing at a time; the run's last
// message is kept for its row.
class JointMailing::RunOperator : public Operator {
public:
    RunOperator(JointMailing& mailing, std::size_t index) : m_mailing(mailing), m_index(index) {}
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        {
            // The row keeps the error that ended the modem's work over what it said afterwards.
            std::lock_guard lock(m_mailing.m_mutex);
            Seat& seat = *m_mailing.m_seats[m_index];
            if (icon == MessageIcon::Error || !seat.errorShown)
                seat.figures.message = text;
            seat.errorShown = seat.errorShown || icon == MessageIcon::Error;
        }
        m_mailing.Changed();
        std::lock_guard ask(m_mailing.m_askMutex);
        m_mailing.m_operator.ShowMessage(text, caption, icon);
    }
    Answer Ask(const Question& question) override {
        std::lock_guard ask(m_mailing.m_askMutex);
        return m_mailing.m_operator.Ask(question);
    }

private:
    JointMailing& m_mailing;
    std::size_t m_index;
};

JointMailing::JointMailing(Operator& op, Hooks hooks) : m_operator(op), m_hooks(std::move(hooks)) {}

JointMailing::~JointMailing() {
    RequestStop();
    Wait();
}

void JointMailing::Start(const JointMailingSetup& setup, const MailingOptions& options) {
    m_setup = setup;
    m_options = options;
    std::lock_guard lock(m_mutex);
    m_opening = Opening::Pending;
    m_results.assign(setup.ports.size(), {});
    for (const std::string& port : setup.ports) {
        auto seat = std::make_unique<Seat>();
        seat->port = port;
        seat->figures.port = port;
        m_seats.push_back(std::move(seat));
    }
    m_running = static_cast<int>(setup.ports.size());
    for (std::size_t i = 0; i < setup.ports.size(); ++i)
        m_threads.emplace_back([this, i] { RunSeat(i); });
}

void JointMailing::RunSeat(std::size_t index) {
    JointRunResult& result = m_results[index];
    result.port = m_setup.ports[index];
    MailingOptions options = m_options;
    bool start = true;
    if (index > 0) {
        // The further modems join once the first one has settled the list.
        std::unique_lock lock(m_mutex);
        m_openedChanged.wait(lock, [this] { return m_opening != Opening::Pending || m_stop; });
        start = m_opening == Opening::Open && !m_stop;
        options.join = JoinRunning::JoinOpened;
    }
    if (start) {
        try {
            Database db = m_hooks.openDatabase();
            RunObserver observer(*this, index, index == 0 ? m_hooks.firstObserver : nullptr, db);
            RunOperator op(*this, index);
            MailingEnvironment environment =
                m_hooks.environment ? m_hooks.environment(index, result.port) : MailingEnvironment{};
            if (index == 0)
                environment.opened = [this](bool opened) { Opened(opened); };
            MailingRun run(db, op, observer, index == 0 ? m_hooks.reception : nullptr,
                           std::move(environment));
            observer.Attach(&run);
            {
                std::lock_guard lock(m_mutex);
                m_seats[index]->run = &run;
                if (m_stop)
                    run.RequestStop();
            }
            result.started = true;
            MailingSetup setup{result.port, m_setup.listId, m_setup.listName, m_setup.messageTemplate};
            if (index == 0)
                setup.resendFailedOf = m_setup.resendFailedOf;
            try {
                result.outcome = run.Start(setup, options);
            } catch (...) {
                result.error = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_seats[index]->run = nullptr;
            }
            result.imei = run.Imei();
            result.deviceLost = run.DeviceLost();
            result.stopped = run.Stopped();
            result.waitedForReports = run.WaitedForReports();
            result.startTime = run.StartTime();
            result.counts = run.Counts();
            result.inDoubt = run.NumbersInDoubt();
            result.resent = run.NumbersResent();
        } catch (...) {
            // The connection could not be opened: the modem drops out with the error.
            result.error = std::current_exception();
        }
        if (index == 0)
            Opened(false); // when the run ended before it told
    }
    {
        std::lock_guard lock(m_mutex);
        ModemFigures& figures = m_seats[index]->figures;
        figures.currentNumber.clear();
        if (!result.started || result.outcome == MailingOutcome::Refused ||
            result.outcome == MailingOutcome::Declined)
            figures.state = result.error ? ModemRunState::DroppedOut : ModemRunState::NotStarted;
        else if (result.error || result.deviceLost || result.outcome == MailingOutcome::PortFailed ||
                 result.outcome == MailingOutcome::PreparationFailed || (result.stopped && !m_stop))
            figures.state = ModemRunState::DroppedOut;
        else
            figures.state = result.stopped ? ModemRunState::Stopped : ModemRunState::Finished;
        figures.imei = result.imei;
        figures.sent = result.counts.sent;
        figures.errors = result.counts.failed;
        figures.inDoubt = result.counts.inDoubt;
        figures.stopListed = result.counts.stopListed;
    }
    Changed();
    bool last = false;
    {
        std::lock_guard lock(m_mutex);
        last = --m_running == 0;
    }
    if (last && m_hooks.finished)
        m_hooks.finished();
}

void JointMailing::Opened(bool opened) {
    {
        std::lock_guard lock(m_mutex);
        if (m_opening != Opening::Pending)
            return;
        m_opening = opened ? Opening::Open : Opening::Failed;
        if (opened && m_seats[0]->run != nullptr)
            m_base = m_seats[0]->run->Statistics(); // on the first run's thread, inside its Start
    }
    m_openedChanged.notify_all();
}

void JointMailing::Changed() {
    if (m_hooks.figuresChanged)
        m_hooks.figuresChanged();
}

void JointMailing::RequestStop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (const auto& seat : m_seats)
            if (seat->run != nullptr)
                seat->run->RequestStop();
    }
    m_openedChanged.notify_all();
}

bool JointMailing::StopRequested() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void JointMailing::Wait() {
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

bool JointMailing::Running() const {
    std::lock_guard lock(m_mutex);
    return m_running > 0;
}

bool JointMailing::Opened() const {
    std::lock_guard lock(m_mutex);
    return m_opening == Opening::Open;
}

std::vector<ModemFigures> JointMailing::Figures() const {
    std::lock_guard lock(m_mutex);
    std::vector<ModemFigures> figures;
    for (const auto& seat : m_seats)
        figures.push_back(seat->figures);
    return figures;
}

JointTotals JointMailing::Totals() const {
    std::lock_guard lock(m_mutex);
    JointTotals totals;
    totals.total = m_base.total;
    totals.processed = m_base.processed;
    totals.sent = m_base.sent;
    totals.inDoubt = m_base.inDoubt;
    totals.stopListed = m_base.stopListed;
    for (const auto& seat : m_seats) {
        const ModemFigures& f = seat->figures;
        totals.total = std::max(totals.total, seat->statistics.total);
        totals.processed += f.sent + f.errors + f.inDoubt + f.stopListed;
        totals.sent += f.sent;
        totals.errors += f.errors;
        totals.inDoubt += f.inDoubt;
        totals.stopListed += f.stopListed;
        if (f.state == ModemRunState::Preparing || f.state == ModemRunState::Sending ||
            f.state == ModemRunState::WaitingForReports)
            ++totals.modems;
    }
    totals.processed = std::min(totals.processed, totals.total);
    return totals;
}

std::exception_ptr JointMailing::FirstError() const {
    for (const JointRunResult& result : m_results)
        if (result.error)
            return result.error;
    return nullptr;
}

} // namespace vexlor
