/*
 * Checks the tables of an open database against a fixed list of column names and throws at the
 * first name lacking. Both sides are put in upper case before they are compared, so "SendTime" and
 * "SENDTIME" count as the same column. Columns beyond the list pass unnoticed.
 */
#include "store/SchemaCheck.h"

#include "store/StoreError.h"
#include "store/TextCase.h"

#include <set>
#include <string>
#include <vector>

namespace vexlor {
namespace {

struct TableForm {
    const char* table;
    std::vector<const char*> columns;
};

const std::vector<TableForm>& Forms() {
    static const std::vector<TableForm> forms = {
        {"List", {"ID", "Name", "TextSMS"}},
        {"NumberList", {"ID", "ListID", "Number", "Processed"}},
        {"UserValues", {"ID", "NumberID", "Val"}},
        {"NumberLog",
         {"ID", "Number", "TextSMS", "MR", "SendTime", "Name", "StartTime", "SendResultOK", "NumID", "ListID",
          "IMEI", "ReportOrig", "StatusSC", "ReceiveTimeSC", "ReceiveTimeClient", "MMS"}},
        {"ReceivedSMS",
         {"Hash", "SCA", "Number", "ReceiveTimeSC", "ReceiveTimeClient", "TextSMS", "PDU", "StartTime",
          "IMEI", "SMSCount", "SMSNo", "FullSMS", "RefNum", "MainHash"}},
    };
    return forms;
}

} // namespace

void RefuseForeignTables(Database& db) {
    for (const TableForm& form : Forms()) {
        std::set<std::string> present;
        auto info = db.Prepare(std::string("PRAGMA table_info(") + form.table + ")");
        while (info.Step())
            present.insert(UpperCase(info.Text("name")));
        if (present.empty())
            continue; // not there yet: the program makes it
        for (const char* column : form.columns)
            if (!present.contains(UpperCase(column)))
                throw StoreError(std::string("the table ") + form.table +
                                     " of this database belongs to another "
                                     "program: it has no column " +
                                     column,
                                 StoreError::kForeignTables);
    }
}

} // namespace vexlor
