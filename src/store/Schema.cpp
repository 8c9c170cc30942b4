#include "store/Schema.h"

#include "store/StopListTable.h"
#include "store/StoreError.h"
#include "store/TextCase.h"
#include "store/Transaction.h"

#include <sqlite3.h>
#include <string>

namespace vexlor {
namespace {

constexpr const char* kCreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS List ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, TextSMS TEXT, Active BOOLEAN)",

    "CREATE TABLE IF NOT EXISTS NumberList ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, ListID INTEGER, Number TEXT, Processed BOOLEAN DEFAULT 0, "
    "SendingMark TEXT)",

    "CREATE TABLE IF NOT EXISTS UserValues ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, NumberID INTEGER, Val TEXT)",

    "CREATE TABLE IF NOT EXISTS NumberLog ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, Number TEXT, TextSMS TEXT, MR INTEGER, SendTime TEXT, Name TEXT, "
    "StartTime TEXT, SendResultOK BOOLEAN, NumID INTEGER, ListID INTEGER, IMEI TEXT, ReportOrig TEXT, "
    "StatusSC INTEGER, ReceiveTimeSC TEXT, ReceiveTimeClient TEXT, MMS BOOLEAN)",

    "CREATE TABLE IF NOT EXISTS ReceivedSMS ("
    "Hash INTEGER PRIMARY KEY, SCA TEXT, Number TEXT, ReceiveTimeSC TEXT, ReceiveTimeClient TEXT, TextSMS "
    "TEXT, "
    "PDU TEXT, StartTime TEXT, IMEI TEXT, SMSCount INTEGER, SMSNo INTEGER, FullSMS BOOLEAN, RefNum INTEGER, "
    "MainHash INTEGER)",

    // The runs that mail a list now, one row each: several modems may mail one list together.
    "CREATE TABLE IF NOT EXISTS MailingRun ("
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, ListID INTEGER, StartTime TEXT, StartValue TEXT, IMEI TEXT, "
    "Port TEXT, Slot INTEGER, Pid INTEGER, Opened BOOLEAN DEFAULT 0)",

    // The lookups that run per number or per message.
    "CREATE INDEX IF NOT EXISTS NumberList_ListID_ID ON NumberList(ListID, ID)",
    "CREATE INDEX IF NOT EXISTS UserValues_NumberID_ID ON UserValues(NumberID, ID)",
    "CREATE INDEX IF NOT EXISTS NumberLog_IMEI_ID ON NumberLog(IMEI, ID)",
    "CREATE INDEX IF NOT EXISTS NumberLog_Number_MR ON NumberLog(Number, MR)",
    // A continued mailing reads the latest record of each processed number of its list.
    "CREATE INDEX IF NOT EXISTS NumberLog_NumID_ID ON NumberLog(NumID, ID)",
    "CREATE INDEX IF NOT EXISTS ReceivedSMS_MainHash ON ReceivedSMS(MainHash)",
    "CREATE INDEX IF NOT EXISTS ReceivedSMS_Number_SMSCount_RefNum ON ReceivedSMS(Number, SMSCount, RefNum)",
    // The received journal view pages in arrival order.
    "CREATE INDEX IF NOT EXISTS ReceivedSMS_ReceiveTimeClient_Hash ON ReceivedSMS(ReceiveTimeClient, Hash)",
    "CREATE INDEX IF NOT EXISTS MailingRun_ListID ON MailingRun(ListID)",
};

struct ListColumns {
    bool hasActive = false;
    bool textIsShort = false;
};

ListColumns InspectList(Database& db) {
    ListColumns found;
    auto info = db.Prepare("PRAGMA table_info(List)");
    while (info.Step()) {
        const std::string name = UpperCase(info.Text("name"));
        const std::string type = UpperCase(info.Text("type"));
        if (name == "ACTIVE")
            found.hasActive = true;
        else if (name == "TEXTSMS")
            found.textIsShort = type.find("CHAR") != std::string::npos;
    }
    return found;
}

bool AllPresent(Database& db) {
    auto count = db.Prepare(
        "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'index') AND name IN "
        "('List', 'NumberList', 'UserValues', 'NumberLog', 'ReceivedSMS', 'MailingRun', "
        "'MailingRun_ListID', 'NumberList_ListID_ID', 'UserValues_NumberID_ID', 'NumberLog_IMEI_ID', "
        "'NumberLog_Number_MR', 'NumberLog_NumID_ID', 'ReceivedSMS_MainHash', "
        "'ReceivedSMS_Number_SMSCount_RefNum', 'ReceivedSMS_ReceiveTimeClient_Hash')");
    count.Step();
    return count.IntAt(0) == 15;
}

bool HasColumn(Database& db, const char* table, const char* column) {
    auto info = db.Prepare(std::string("PRAGMA table_info(") + table + ")");
    while (info.Step())
        if (UpperCase(info.Text("name")) == UpperCase(column))
            return true;
    return false;
}

bool TablesPresent(Database& db) {
    auto count = db.Prepare("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
                            "('List', 'NumberList', 'UserValues', 'NumberLog', 'ReceivedSMS')");
    count.Step();
    return count.IntAt(0) == 5;
}

} // namespace

void CreateMissingTables(Database& db) {
    CreateStopListTable(db);
    // Checked first without the write lock: copies starting while another one saves need not wait.
    if (AllPresent(db) && HasColumn(db, "NumberList", "SendingMark"))
        return;
    // A database that may only be read serves as it is once its tables are there; a missing index
    // only slows the lookups down.
    if (db.ReadOnly()) {
        if (TablesPresent(db))
            return;
        throw StoreError("the tables are missing and the database is read-only", SQLITE_READONLY);
    }
    Transaction transaction(db);
    for (const char* sql : kCreateStatements)
        db.Execute(sql);
    // A database from before the marks of sends in flight: every number starts without one.
    if (!HasColumn(db, "NumberList", "SendingMark"))
        db.Execute("ALTER TABLE NumberList ADD COLUMN SendingMark TEXT");
    transaction.Commit();
}

ListUpgradeResult UpgradeListTable(Database& db) {
    ListUpgradeResult result;
    // A table in its present form needs no write lock: copies start without waiting for a long save.
    if (const ListColumns found = InspectList(db); found.hasActive && !found.textIsShort)
        return result;
    // The facts are read again inside the transaction, so two copies starting together never both upgrade.
    Transaction transaction(db);
    const ListColumns columns = InspectList(db);
    if (!columns.hasActive) {
        db.Execute("ALTER TABLE List ADD COLUMN Active BOOLEAN");
        result.addedActive = true;
    }
    if (columns.textIsShort) {
        db.Execute("ALTER TABLE List ADD COLUMN TextSMS2 VARCHAR(255)");
        db.Execute("UPDATE List SET TextSMS2=TextSMS");
        db.Execute("ALTER TABLE List DROP COLUMN TextSMS");
        db.Execute("ALTER TABLE List ADD COLUMN TextSMS TEXT");
        db.Execute("UPDATE List SET TextSMS=TextSMS2");
        db.Execute("ALTER TABLE List DROP COLUMN TextSMS2");
        result.convertedTextSMS = true;
    }
    transaction.Commit();
    return result;
}

int ClearActiveFlags(Database& db) {
    return db.Prepare("UPDATE List SET Active=0 WHERE Active<>0 AND Active IS NOT NULL").Execute();
}

} // namespace vexlor
