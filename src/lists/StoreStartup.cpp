/*
 * Opens the database at start-up and turns store and file system errors into one notice for the
 * user plus a log line. The file is checked first; an empty or damaged one is checked again,
 * renamed and replaced under the single-instance claim, and the lists are prepared only once a
 * database is open. The locals check and aside carry the findings from the try block to the
 * handlers and the final notice, so they are declared outside it.
 */
#include "lists/StoreStartup.h"

#include "base/DateTime.h"
#include "base/ExceptionLog.h"
#include "base/InstanceSlots.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/StoreFileCheck.h"
#include "store/StoreLocation.h"

namespace vexlor {
namespace {

std::string Quoted(const std::filesystem::path& file) {
    std::string quoted = "\"";
    quoted += file.string();
    quoted += '"';
    return quoted;
}

// "Файл базы данных "…" поврежден" or "… пуст (0 байт)".
std::string Found(const std::filesystem::path& file, const StoreFileCheck& check) {
    // Every state but Empty reads as damaged here, so call this only for those two states.
    return "Файл базы данных " + Quoted(file) +
           (check.state == StoreFileState::Empty ? " пуст (0 байт)" : " поврежден");
}

void LogDetail(const std::filesystem::path& file, const std::string& detail) {
    ProgramExceptionLog().WriteLog(file.string() + ": " + detail);
}

} // namespace

int PrepareStoreAtStart(Database& db) {
    UpgradeListTable(db);
    // Stays 0 when other copies run, since the lambda is then not called.
    int cleared = 0;
    // No copy can start, and so none can begin a mailing, while the flags are cleared.
    RunIfOnlyInstance([&] { cleared = ClearActiveFlags(db); });
    return cleared;
}

StoreAtStart OpenStoreAtStart(const std::filesystem::path& file, bool prepareLists) {
    StoreAtStart result;
    StoreFileCheck check;
    std::filesystem::path aside;
    try {
        check = CheckStoreFile(file);
        if (check.state == StoreFileState::Empty || check.state == StoreFileState::Damaged) {
            const bool alone = RunIfOnlyInstance([&] {
                // Looked at again under the claim: meanwhile another copy may have dealt with it.
                check = CheckStoreFile(file);
                if (check.state == StoreFileState::Empty || check.state == StoreFileState::Damaged) {
                    LogDetail(file, check.detail);
                    aside = SetAsideStoreFile(file, NowLocal());
                    // Set only after the rename has returned: the handlers use it to tell a failed
                    // rename from a failure that came later.
                    result.setAside = true;
                }
                // Opened while the claim is still held, so that the new file is in place before
                // another copy can start. This also runs when the second look found nothing left
                // to set aside.
                result.db.emplace(OpenStore(file));
            });
            // A 0-byte file beside other running copies is left to SQLite: it may be the one a copy
            // starting this very moment has just made.
            if (!alone && check.state == StoreFileState::Damaged) {
                // The lambda did not run in this case, so check still holds the first look.
                LogDetail(file, check.detail);
                result.notice = Found(file, check) +
                                ". Закройте все копии программы и запустите ее снова: поврежденный файл "
                                "будет отложен, и будет создана новая база данных.";
                return result;
            }
        }
        // No database is open yet when the file was neither empty nor damaged, or when it was
        // empty while other copies ran.
        if (!result.db)
            result.db.emplace(OpenStore(file));
        result.readOnly = result.db->ReadOnly();
        if (prepareLists && !result.readOnly)
            PrepareStoreAtStart(*result.db);
    } catch (const StoreError& error) {
        LogDetail(file, error.what());
        // The error may come from PrepareStoreAtStart, after the database was opened; an empty db
        // is how the caller learns that it cannot work.
        result.db.reset();
        result.notice =
            result.setAside
                ? Found(file, check) + "; он переименован в " + Quoted(aside) +
                      ", но новую базу данных создать не удалось: " + StoreErrorReason(error) + "."
                : "Не удается открыть базу данных " + Quoted(file) + ": " + StoreErrorReason(error) + ".";
        return result;
    } catch (const std::filesystem::filesystem_error& error) {
        LogDetail(file, error.what());
        result.db.reset();
        if (check.state == StoreFileState::Empty || check.state == StoreFileState::Damaged)
            result.notice = result.setAside ? Found(file, check) + "; он переименован в " + Quoted(aside) +
                                                  ", но новую базу данных создать не удалось."
                                            : Found(file, check) +
                                                  ", а переименовать его не удалось; работать с ним нельзя.";
        else
            result.notice = "Не удается создать базу данных " + Quoted(file) + ".";
        return result;
    }
    if (result.setAside)
        result.notice = Found(file, check) + "; он переименован в " + Quoted(aside) +
                        ", создана новая пустая база данных.";
    else if (result.readOnly)
        result.notice = "Нет права записи в базу данных " + Quoted(file) +
                        ": списки и журналы можно просматривать, но изменения не сохранятся.";
    return result;
}

} // namespace vexlor
