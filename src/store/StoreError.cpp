#include "store/StoreError.h"

#include <sqlite3.h>

namespace vexlor {

// The base class is initialized first, so the SQL is copied into the text before being moved into
// the detail.
StoreError::StoreError(const std::string& message, int code, std::string sql, std::vector<BoundValue> values)
    : std::runtime_error(message + " in: " + sql), m_code(code),
      m_statement(std::make_shared<const StatementDetail>(
          StatementDetail{message, std::move(sql), std::move(values)})) {}

std::string StoreError::Message() const {
    return m_statement ? m_statement->message : what();
}

const std::string& StoreError::Sql() const {
    // A static object, so the returned reference stays valid even though this error holds no SQL.
    static const std::string kNone;
    return m_statement ? m_statement->sql : kNone;
}

const std::vector<BoundValue>& StoreError::Values() const {
    static const std::vector<BoundValue> kNone;
    return m_statement ? m_statement->values : kNone;
}

std::string StoreErrorReason(const StoreError& error) {
    switch (error.PrimaryCode()) {
    case SQLITE_FULL:
        return "на диске нет места";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "нет права записи в базу данных, она открыта только для чтения";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "база данных занята другой программой";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "файл базы данных поврежден";
    case SQLITE_CANTOPEN:
        return "не удается открыть файл базы данных";
    case SQLITE_IOERR:
        return "ошибка чтения или записи файла базы данных";
    case SQLITE_NOMEM:
        return "недостаточно памяти";
    case SQLITE_INTERRUPT:
        return "операция прервана";
    case SQLITE_CONSTRAINT:
        return "база данных отклонила изменение";
    case SQLITE_TOOBIG:
        return "слишком большое значение";
    case StoreError::kServerUnavailable:
        return "нет связи с сервером базы данных";
    case StoreError::kForeignTables:
        return "в базе данных есть таблицы другой программы с теми же именами";
    default:
        return "операция не выполнена";
    }
}

std::string StoreErrorText(const StoreError& error) {
    return "Ошибка базы данных: " + StoreErrorReason(error) + ".";
}

} // namespace vexlor
