#include "mailing/OneOffSend.h"

#include "base/DateTime.h"
#include "base/TextTrim.h"
#include "lists/ListStorage.h"
#include "lists/NumberGrid.h"
#include "mailing/MailingListQueries.h"
#include "store/Transaction.h"

#include <random>

namespace vexlor {

std::string OneOffRefusal(const OneOffMessage& message) {
    if (!IsValidListNumber(message.number))
        return "Неверный номер телефона: \"" + message.number + "\".";
    if (TrimBlanks(message.text).empty())
        return "Не указан текст СМС.";
    return {};
}

OneOffSend::OneOffSend(Database& db, Operator& op, MailingObserver& observer, ReceptionControl* reception,
                       MailingEnvironment environment)
    : m_db(db), m_run(db, op, observer, reception, std::move(environment)) {}

std::int64_t OneOffSend::StoreAsList(const OneOffMessage& message, const NumberOptions& numberOptions) {
    // Copies of the program may send at the same moment: the name carries the time and a random tag.
    static std::mt19937 random{std::random_device{}()};
    Transaction transaction(m_db);
    const std::vector<TListName> catalogue = ReadListNames(m_db);
    do {
        m_storedName = std::string(kOneOffListName) + " " + FormatIsoDateTime(NowLocal()) + " #" +
                       std::to_string(std::uniform_int_distribution<int>(1000, 9999)(random));
    } while (FindListName(catalogue, m_storedName) != nullptr);
    const std::int64_t id = AddList(m_db, m_storedName, message.text);
    NumberGrid grid;
    grid.SetSize(NumberGrid::kNumberColumn + 1, 2);
    grid.SetEditing();
    grid.EnterCell(NumberGrid::kNumberColumn, 1, message.number, numberOptions);
    WriteListRows(m_db, id, grid);
    transaction.Commit();
    return id;
}

void OneOffSend::RemoveListUnlessMarked(std::int64_t id) {
    if (!ReadMarkedNumbers(m_db, id).empty()) {
        m_keptList = m_storedName;
        return;
    }
    Transaction transaction(m_db);
    DeleteListRows(m_db, id);
    m_db.Prepare("delete from List where ID=:prmInt").BindInt("prmInt", id).Execute();
    transaction.Commit();
}

MailingOutcome OneOffSend::Send(const std::string& portName, const OneOffMessage& message,
                                const MailingOptions& options, const NumberOptions& numberOptions) {
    const std::int64_t id = StoreAsList(message, numberOptions);
    MailingOutcome outcome = MailingOutcome::Declined;
    try {
        // A fresh list asks nothing about continuing; a mark left on it is recorded, never sent again.
        MailingOptions once = options;
        once.unknownSends = UnknownSends::Record;
        outcome = m_run.Start({portName, id, kOneOffListName, message.text}, once);
    } catch (...) {
        m_keptList = m_storedName;
        throw;
    }
    m_sent =
        outcome == MailingOutcome::Finished && m_run.Statistics().sent == 1 && m_run.NumbersInDoubt().empty();
    RemoveListUnlessMarked(id);
    return outcome;
}

bool OneOffSend::Accepted() const {
    return m_sent;
}

} // namespace vexlor
