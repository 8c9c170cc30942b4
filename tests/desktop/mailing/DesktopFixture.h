/*
 * Sets up the world a window test runs in and reads the results back from outside the window.
 * Lists are written straight into the database, the window under test works through the simulated
 * modem's port, and tests then compare what it shows with the modem's log and the stored rows.
 * Setup that cannot go on, such as a simulator that fails to open or a missing control, ends the
 * test program through qFatal, so callers need no checks of their own.
 */
#pragma once

// Shared by the mailing, reception and modem window tests: a temporary data directory, the program's
// database in it, a simulated modem on a pseudo-terminal and a sound player that records.

#include "desktop/app/SoundPlayer.h"
#include "lists/ListStorage.h"
#include "modem-sim/ModemSimulator.h"
#include "store/StoreLocation.h"
#include "support/GridBuilder.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

namespace vexlor::desktop::test {

// Points the data directory and the settings at a temporary folder before anything reads them.
class TemporaryHome {
public:
    // Environment variables belong to the whole process, so a later instance redirects everything
    // that reads them afterwards.
    TemporaryHome() {
        qputenv("SMSVEXLOR_DATA_DIR", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
    }
    QString Path() const { return m_dir.path(); }
    std::string DatabasePath() const { return (m_dir.path() + "/vexlor.sqlite3").toStdString(); }

private:
    // Deletes the folder and the database in it when destroyed, so connections should be closed
    // first.
    QTemporaryDir m_dir;
};

class RecordingSounds : public SoundPlayer {
public:
    void Play(const std::string& eventId) override { played.push_back(eventId); }
    std::vector<std::string> played;
};

// A simulated modem running on its own thread.
class Modem {
public:
    explicit Modem(const sim::SimScenario& scenario) : m_sim(scenario) {
        std::string error;
        if (!m_sim.Open("", error))
            qFatal("simulated modem: %s", error.c_str());
        m_sim.Start();
    }
    // The thread has to stop while m_sim still exists; members are destroyed only after this body.
    ~Modem() { m_sim.Stop(); }
    const std::string& Path() const { return m_sim.SlavePath(); }
    sim::ModemSimulator& Sim() { return m_sim; }
    int Submits() const {
        int count = 0;
        for (const auto& entry : m_sim.LogEntries())
            count += entry.contains("submit") ? 1 : 0;
        return count;
    }
    // rfind with position 0 can match only at the start, so "AT" counts "AT+CMGS" too, and an
    // empty prefix counts every command.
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
        const std::string digits = std::to_string(i);
        // Zeros pad the counter to seven digits: 12 gives "7916" + "00000" + "12". The subtraction
        // is unsigned, so count must not exceed 9999999.
        rows.push_back({"7916" + std::string(7 - digits.size(), '0') + digits, "Имя" + digits});
    }
    return rows;
}

inline std::int64_t MakeList(Database& db, const std::string& name, const std::string& text, int count) {
    const std::int64_t id = AddList(db, name, text);
    WriteListRows(db, id, vexlor::test::MakeGrid(Numbers(count)));
    return id;
}

inline int ProcessedCount(Database& db, std::int64_t listId) {
    // An aggregate yields one row even for an unknown list, which then counts as 0.
    auto query = db.Prepare("select count(*) from NumberList where ListID=:prmInt and Processed<>0");
    query.BindInt("prmInt", listId);
    query.Step();
    return static_cast<int>(query.IntAt(0));
}

inline void SetProcessed(Database& db, std::int64_t listId, int count) {
    // Marks the lowest IDs first. Rows beyond count keep their value, so a smaller count later
    // does not unmark any.
    auto update = db.Prepare("update NumberList set Processed=1 where ID in (select ID from NumberList "
                             "where ListID=:prmInt order by ID limit :prmInt2)");
    update.BindInt("prmInt", listId).BindInt("prmInt2", count).Execute();
}

inline int JournalRows(Database& db) {
    auto query = db.Prepare("select count(*) from NumberLog");
    query.Step();
    return static_cast<int>(query.IntAt(0));
}

// Writes the widget's picture under $VEXLOR_SCREENSHOT_DIR and gives it back for pixel checks.
inline QImage Screenshot(QWidget& widget, const QString& file) {
    const QImage image = widget.grab().toImage();
    const QString dir = qEnvironmentVariable("VEXLOR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/" + file);
    }
    return image;
}

template <typename T> T* Child(QWidget& window, const char* name) {
    // Searches nested children too, and needs both the object name and the type T to match. The
    // window keeps ownership.
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

} // namespace vexlor::desktop::test
