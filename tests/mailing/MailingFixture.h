/*
 * Drives a whole mailing run inside the test process, with a real database file, a simulated
 * modem, and recorders for operator messages, progress calls and log lines. A test stores a list,
 * starts the modem and calls Run, which builds a MailingRun when none exists and starts it on the
 * list MakeList remembered. Results are then read back from the NumberLog and NumberList tables,
 * the modem's log and the observer. The profile is read when the environment is built, so it must
 * be set before the run is made, while the pump hook is looked up at each call and may change
 * later.
 */
#pragma once

#include "link/LinkFixture.h"
#include "lists/ListStorage.h"
#include "mailing/MailingRun.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vexlor::testing {

// What a run showed, in order.
class RecordingObserver : public MailingObserver {
public:
    void RunStarted() override { ++started; }
    void StageChanged(MailingStage stage) override { stages.push_back(stage); }
    void CurrentNumberChanged(const std::string& label) override { labels.push_back(label); }
    void TextChanged(const std::string& text) override { texts.push_back(text); }
    void StatisticsChanged(const MailingStatistics& s) override { statistics.push_back(s); }
    void ProgressChanged(int position, int maximum) override { progress.emplace_back(position, maximum); }
    // Only the number of calls is kept; the indicator's content is dropped.
    void SignalChanged(const SignalIndicator&) override { ++signals; }
    void RunEnded(bool journal) override {
        ++ended;
        journalAvailable = journal;
    }
    void InformationBeep() override { ++beeps; }
    void NotifyArrival(const std::string& sender, const std::string& text) override {
        arrivals.emplace_back(sender, text);
    }

    // Nothing here is reset between runs, so a test that starts two runs with one observer sees
    // the entries of both unless it clears them.
    int started = 0;
    int ended = 0;
    int beeps = 0;
    int signals = 0;
    bool journalAvailable = false;
    std::vector<MailingStage> stages;
    std::vector<std::string> labels;
    std::vector<std::string> texts;
    std::vector<MailingStatistics> statistics;
    std::vector<std::pair<int, int>> progress;
    std::vector<std::pair<std::string, std::string>> arrivals;
};

// One row of the send journal.
struct JournalRow {
    std::string number;
    std::string text;
    int mr = 0;
    bool ok = false;
    std::int64_t numId = 0;
    // Tells a missing status from status 0. Without a report the column is null and `status` stays
    // 0, the same value a delivered message has.
    bool hasStatus = false;
    int status = 0;
    std::string imei;
};

// A database in a temporary folder, a simulated modem on a pseudo-terminal and a run with short waits.
class MailingTest : public ::testing::Test {
protected:
    MailingTest() : m_db(OpenStore(m_dir / "vexlor.sqlite3")) {}

    // A list of the given rows (number, then its values) with its message template.
    std::int64_t MakeList(const std::string& name, const std::string& text,
                          const std::vector<std::vector<std::string>>& rows) {
        // The id, name and text are remembered for Run, so the list made last is the one that gets
        // mailed. With no rows the list exists but stays empty.
        const std::int64_t id = AddList(m_db, name, text);
        if (!rows.empty())
            WriteListRows(m_db, id, test::MakeGrid(rows));
        m_listId = id;
        m_listName = name;
        m_template = text;
        return id;
    }

    // Numbers 79160000001, 79160000002 ...
    static std::vector<std::vector<std::string>> Numbers(int count) {
        // Zeros pad the counter to seven digits after "7916": 12 becomes "0000012" and the number
        // 79160000012. A counter of eight digits would make the unsigned subtraction wrap round,
        // so counts must stay below ten million.
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= count; ++i) {
            const std::string digits = std::to_string(i);
            rows.push_back({"7916" + std::string(7 - digits.size(), '0') + digits});
        }
        return rows;
    }

    // Needed before Run, which takes the port's path from the modem that exists at that moment.
    void StartModem(sim::SimScenario scenario) { m_modem = std::make_unique<SimulatedModem>(scenario); }

    static ChannelProfile QuickProfile() { return QuickMailing(); }

    MailingEnvironment Environment() {
        MailingEnvironment environment;
        environment.profile = m_profile;
        environment.hooks.log = m_log.Sink();
        // The member is looked up on every call, so a test can set or replace the hook after the
        // run was made, even between two runs.
        environment.hooks.pump = [this] {
            if (m_pumpHook)
                m_pumpHook();
        };
        // A fixed rule instead of a varying value keeps the references repeatable: an upper bound
        // of 255 gives 127.
        environment.reference = [](std::uint16_t upper) { return static_cast<std::uint16_t>(upper / 2); };
        // A constant, so the results do not depend on the time zone of the machine running the
        // tests.
        environment.localTimeZone = [] { return 12; };
        return environment;
    }

    // The run, made before it starts so that another thread can stop it.
    MailingRun& NewRun(ReceptionControl* reception = nullptr) {
        // Assigning destroys the previous run, so a reference returned by an earlier call must not
        // be used afterwards.
        m_run = std::make_unique<MailingRun>(m_db, m_operator, m_observer, reception, Environment());
        return *m_run;
    }

    MailingOutcome Run(MailingOptions options, ReceptionControl* reception = nullptr) {
        // A run prepared with NewRun is reused, which lets a test hold it before it starts. A
        // reception control can only be given at construction, so passing one forces a new run.
        if (!m_run || reception != nullptr)
            NewRun(reception);
        // Without a modem the port is a path inside the temporary folder that nothing creates, so
        // the run meets a port it cannot open.
        const std::string port = m_modem ? m_modem->Path() : m_dir.Path().string() + "/no-such-modem";
        return m_run->Start({port, m_listId, m_listName, m_template}, options);
    }

    bool WasLogged(const std::string& line) const { return m_log.HasProgramLine(line); }

    std::vector<JournalRow> Journal() {
        // Ordering by ID returns the rows in the order they were written; tests index into the
        // result on that basis.
        auto query = m_db.Prepare("select * from NumberLog order by ID");
        std::vector<JournalRow> rows;
        while (query.Step())
            rows.push_back({query.Text("Number"), query.Text("TextSMS"), static_cast<int>(query.Int("MR")),
                            query.Bool("SendResultOK"), query.Int("NumID"), !query.IsNull("StatusSC"),
                            query.IsNull("StatusSC") ? 0 : static_cast<int>(query.Int("StatusSC")),
                            query.Text("IMEI")});
        return rows;
    }

    int ProcessedCount() {
        auto query = m_db.Prepare("select count(*) from NumberList where ListID=:prmInt and Processed<>0");
        query.BindInt("prmInt", m_listId);
        // An aggregate without grouping yields exactly one row, even for an empty list, so the
        // result of Step needs no check.
        query.Step();
        return static_cast<int>(query.IntAt(0));
    }

    void SetProcessed(int count) {
        // Marks the first `count` rows in ID order and leaves the others as they are; it does not
        // clear marks already set. A count above the list's size marks the whole list.
        auto update = m_db.Prepare("update NumberList set Processed=1 where ID in (select ID from NumberList "
                                   "where ListID=:prmInt order by ID limit :prmInt2)");
        update.BindInt("prmInt", m_listId).BindInt("prmInt2", count).Execute();
    }

    bool ListActive() { return ListActiveByID(m_db, m_listId); }

    // The SMS-SUBMITs the modem decoded, in order.
    std::vector<nlohmann::json> Submits() const {
        // Each part of a long message is a submission of its own, so this counts parts, not
        // messages. The modem must have been started, since the pointer is used unchecked.
        std::vector<nlohmann::json> submits;
        for (const auto& entry : m_modem->Sim().LogEntries())
            if (entry.contains("submit"))
                submits.push_back(entry);
        return submits;
    }

    int CommandCount(const std::string& prefix) const {
        int count = 0;
        for (const auto& command : m_modem->Commands())
            count += command.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    // The folder comes before the database because members are built in order and destroyed in
    // reverse: it exists when the file is opened, and the file is closed before the folder goes.
    test::TempDir m_dir;
    Database m_db;
    std::unique_ptr<SimulatedModem> m_modem;
    RecordingOperator m_operator;
    RecordingObserver m_observer;
    CapturedLog m_log;
    ChannelProfile m_profile = QuickProfile();
    std::function<void()> m_pumpHook;
    // Declared after the database, the operator, the observer, the log and the hook, so the run is
    // destroyed before those members that it refers to.
    std::unique_ptr<MailingRun> m_run;
    std::int64_t m_listId = 0;
    std::string m_listName;
    std::string m_template;
};

} // namespace vexlor::testing
