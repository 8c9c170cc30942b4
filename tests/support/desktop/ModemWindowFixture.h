/*
 * Gives window tests a simulated modem to work against and number lists to work through, then lets
 * them count what happened. A Modem opens its pseudo-terminal and runs until it leaves scope; the
 * window under test is pointed at its path, and the simulator's log afterwards tells which
 * commands and messages arrived. The list helpers fill the database through an editing grid, and
 * the SQL helpers set or count the Processed marks and the journal rows.
 */
#pragma once

// Shared by the tests of the windows that work a modem (mailing, reception, modem port): a simulated modem
// on a pseudo-terminal, a sound player that records, number lists and the counts of the database. Their
// data directory and database are a WindowTestEnvironment's.

#include "desktop/app/SoundPlayer.h"
#include "lists/ListStorage.h"
#include "modem-sim/ModemSimulator.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"
#include "support/desktop/WindowTest.h"

#include <QtGlobal>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::test {

class RecordingSounds : public desktop::SoundPlayer {
public:
    void Play(const std::string& eventId) override { played.push_back(eventId); }
    std::vector<std::string> played;
};

// A simulated modem running on its own thread.
class Modem {
public:
    // Open comes before Start, and a failure ends the test program, so a constructed Modem is a
    // running one.
    explicit Modem(const sim::SimScenario& scenario) : m_sim(scenario) {
        std::string error;
        if (!m_sim.Open("", error))
            qFatal("simulated modem: %s", error.c_str());
        m_sim.Start();
    }
    ~Modem() { m_sim.Stop(); }
    const std::string& Path() const { return m_sim.SlavePath(); }
    sim::ModemSimulator& Sim() { return m_sim; }
    // Counts PDUs, not messages: a text sent in two parts adds two.
    int Submits() const {
        int count = 0;
        for (const auto& entry : m_sim.LogEntries())
            count += entry.contains("submit") ? 1 : 0;
        return count;
    }
    // rfind with position 0 matches only at the start, so "AT+CMG" counts AT+CMGS and AT+CMGD
    // alike.
    int Commands(const std::string& prefix) const {
        int count = 0;
        for (const auto& entry : m_sim.LogEntries())
            if (entry.contains("command"))
                count += entry["command"].get<std::string>().rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

private:
    sim::ModemSimulator m_sim;
};

// Numbers 79160000001, 79160000002 ...
inline std::vector<std::vector<std::string>> Numbers(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i) {
        // Zeros pad the counter to seven digits: 12 gives "7916" + "00000" + "12". An eight-digit
        // counter would wrap the unsigned subtraction.
        const std::string digits = std::to_string(i);
        rows.push_back({"7916" + std::string(7 - digits.size(), '0') + digits, "Имя" + digits});
    }
    return rows;
}

inline std::int64_t MakeList(Database& db, const std::string& name, const std::string& text, int count) {
    const std::int64_t id = AddList(db, name, text);
    WriteListRows(db, id, MakeGrid(Numbers(count)));
    return id;
}

inline int ProcessedCount(Database& db, std::int64_t listId) {
    auto query = db.Prepare("select count(*) from NumberList where ListID=:prmInt and Processed<>0");
    query.BindInt("prmInt", listId);
    query.Step();
    return static_cast<int>(query.IntAt(0));
}

// Marks the first `count` rows in ID order, including those already marked: 2 and then 3 leaves
// three marked, not five. A smaller count clears nothing.
inline void SetProcessed(Database& db, std::int64_t listId, int count) {
    auto update = db.Prepare("update NumberList set Processed=1 where ID in (select ID from NumberList "
                             "where ListID=:prmInt order by ID limit :prmInt2)");
    update.BindInt("prmInt", listId).BindInt("prmInt2", count).Execute();
}

inline int JournalRows(Database& db) {
    auto query = db.Prepare("select count(*) from NumberLog");
    query.Step();
    return static_cast<int>(query.IntAt(0));
}

} // namespace vexlor::test
