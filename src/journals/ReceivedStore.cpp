#include "journals/ReceivedStore.h"

#include "base/FillIn.h"
#include "store/StoreError.h"
#include "store/Transaction.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace vexlor {
namespace {

// Parts belong together only when their service-centre times lie strictly within two hours.
constexpr long long kAssemblyWindowMs = 2LL * 60 * 60 * 1000;

// The table keeps CRC-32 values as signed 32-bit integers.
std::int64_t StoredHash(std::uint32_t hash) {
    // The bits stay the same and only the sign changes: 0xFFFFFFFF is stored as -1.
    return static_cast<std::int32_t>(hash);
}

// A message whose header gives a part count of 1 is treated as single and needs no joining.
bool IsPartOfConcatenated(const TSMSDeliver& sms) {
    return sms.UDHI == 1 && sms.IED2 > 1;
}

// How many keys past its own CRC a message may take before the store gives up.
constexpr int kKeyProbes = 64;

// Wraps at the top so that the key stays within the signed 32-bit range that StoredHash produces.
std::int64_t NextKey(std::int64_t key) {
    return key == INT32_MAX ? INT32_MIN : key + 1;
}

// Hex digits are compared without regard to case, so "0a" equals "0A". The casts are needed
// because toupper is undefined for negative char values.
bool SamePdu(const std::string& stored, const std::string& pdu) {
    return stored.size() == pdu.size() &&
           std::equal(stored.begin(), stored.end(), pdu.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

// A NUL in a received text would cut it short wherever it is shown or exported: it is not stored.
std::string WithoutNul(std::string text) {
    std::erase(text, '\0');
    return text;
}

// TDateTime counts days, so the difference times 86,400,000 gives milliseconds. Rounding removes
// the floating-point error: a gap of exactly two hours becomes 7,200,000, which the strict window
// excludes.
long long DistanceMs(TDateTime a, TDateTime b) {
    return std::llabs(std::llround((a - b) * 86400000.0));
}

} // namespace

ReceivedStore::ReceivedStore(Database& db, ArrivalNotifier& notifier, ProgramLog log, Clock clock)
    : m_db(db), m_notifier(notifier), m_log(std::move(log)), m_clock(std::move(clock)) {}

std::optional<std::int64_t> ReceivedStore::KeyFor(const TSMSDeliver& sms) {
    // The key is the PDU's CRC-32; another message with the same CRC takes the next free value, so that
    // only the very same PDU counts as stored already.
    Statement lookup = m_db.Prepare("select PDU from receivedsms where Hash=:prmInt");
    std::int64_t key = StoredHash(sms.Hash);
    for (int probe = 0; probe < kKeyProbes; ++probe) {
        lookup.Reset();
        lookup.BindInt("prmInt", key);
        if (!lookup.Step())
            return key;
        if (SamePdu(lookup.Text("PDU"), sms.PDU))
            return std::nullopt;
        key = NextKey(key);
    }
    // Reached when 64 keys in a row are taken by other PDUs. The exception leaves StoreReceivedSMS
    // before its commit.
    throw StoreError("Слишком много принятых СМС с одинаковой контрольной суммой");
}

TDateTime ReceivedStore::Insert(std::int64_t key, const TSMSDeliver& sms, const ReceptionContext& context,
                                TDateTime receiveTimeSC, bool single) {
    const TDateTime now = m_clock();
    Statement insert = m_db.Prepare("insert into receivedsms\n"
                                    "(Hash, SCA, Number, ReceiveTimeSC, ReceiveTimeClient, TextSMS, PDU, "
                                    "StartTime, IMEI, SMSCount, SMSNo,\n"
                                    "FullSMS, RefNum, MainHash)\n"
                                    "values (:prmInt, :prmStr, :prmStr2, :prmDT, :prmDT2, :prmStr3, "
                                    ":prmStr4, :prmStr5, :prmStr6, :prmInt2,\n"
                                    ":prmInt3, :prmBool, :prmInt4, :prmInt5)");
    insert.BindInt("prmInt", key)
        .BindText("prmStr", sms.SCA)
        .BindText("prmStr2", sms.Number)
        .BindDateTime("prmDT", receiveTimeSC)
        .BindDateTime("prmDT2", now)
        .BindText("prmStr3", WithoutNul(sms.Text))
        .BindText("prmStr4", sms.PDU)
        .BindText("prmStr5", FormatStartTime(context.StartTime))
        .BindText("prmStr6", context.IMEI)
        .BindInt("prmInt2", single ? 1 : sms.IED2)
        .BindInt("prmInt3", single ? 1 : sms.IED3)
        .BindBool("prmBool", single)
        .BindInt("prmInt4", single ? 0 : sms.IED1)
        .BindInt("prmInt5", single ? key : 0);
    insert.Execute();
    return now;
}

bool ReceivedStore::TryComplete(std::int64_t key, const TSMSDeliver& sms, TDateTime receiveTimeSC,
                                std::string& joinedText) {
    struct Slot {
        std::optional<std::int64_t> hash;
        std::string text;
    };
    // One slot per part, indexed by part number less one: part 3 of 3 goes to slots[2].
    std::vector<Slot> slots(sms.IED2);
    int rows = 0;
    Statement waiting = m_db.Prepare("select Hash, SMSNo, TextSMS, ReceiveTimeSC from receivedsms\n"
                                     "where Number=:prmStr and SMSCount=:prmInt and RefNum=:prmInt2\n"
                                     "and FullSMS=0 and MainHash=0");
    waiting.BindText("prmStr", sms.Number).BindInt("prmInt", sms.IED2).BindInt("prmInt2", sms.IED1);
    while (waiting.Step()) {
        // The distance is measured from the part just stored, which keeps out older parts that
        // happen to carry the same reference.
        if (DistanceMs(waiting.DateTime("ReceiveTimeSC"), receiveTimeSC) >= kAssemblyWindowMs)
            continue;
        ++rows;
        const std::int64_t number = waiting.Int("SMSNo");
        if (number >= 1 && number <= sms.IED2)
            slots[static_cast<std::size_t>(number - 1)] = {waiting.Int("Hash"), waiting.Text("TextSMS")};
    }
    // With, say, four rows for a three-part message it is unclear which belong together, so none
    // are joined. The new row still stays stored as a waiting part.
    if (rows > sms.IED2) {
        if (m_log)
            m_log(FillIn("Error: smscount(%d) > SMS.IED2(%d); RefNum %d\r", {rows, sms.IED2, sms.IED1}));
        return false;
    }
    // Every part must be there; a part received twice must not stand in for a missing one.
    for (const Slot& slot : slots)
        if (!slot.hash)
            return false;

    // The text follows the part numbers, whatever order the parts arrived in.
    joinedText.clear();
    for (const Slot& slot : slots)
        joinedText += slot.text;
    const std::int64_t mainHash = key;
    Statement link = m_db.Prepare("update receivedsms set MainHash=:prmInt where Hash=:prmInt2");
    for (const Slot& slot : slots) {
        // The main row is left to the last update, which sets its link together with its text.
        if (*slot.hash == mainHash)
            continue;
        link.Reset();
        link.BindInt("prmInt", mainHash).BindInt("prmInt2", *slot.hash);
        link.Execute();
    }
    Statement whole = m_db.Prepare(
        "update receivedsms set MainHash=:prmInt, TextSMS=:prmStr, FullSMS=1 where Hash=:prmInt");
    // The one value of prmInt serves both places in the statement, so the row points to itself.
    // The other parts keep FullSMS 0, but their MainHash is now set and they no longer count as
    // waiting.
    whole.BindInt("prmInt", mainHash).BindText("prmStr", joinedText);
    whole.Execute();
    return true;
}

bool ReceivedStore::StoreReceivedSMS(const TSMSDeliver& sms, const ReceptionContext& context) {
    const TDateTime receiveTimeSC = AddMinutes(sms.SCTS, (context.LocalZone - sms.TimeZone) * 15.0);
    const bool single = !IsPartOfConcatenated(sms);
    std::optional<std::string> arrived;
    ReceivedLogRow record;
    std::int64_t storedKey = 0;
    {
        Transaction transaction(m_db);
        const std::optional<std::int64_t> key = KeyFor(sms);
        if (!key)
            return false;
        storedKey = *key;
        record.Hash = *key;
        record.ReceiveTimeClient = Insert(*key, sms, context, receiveTimeSC, single);
        std::string joinedText;
        if (single)
            arrived = WithoutNul(sms.Text);
        else if (TryComplete(*key, sms, receiveTimeSC, joinedText))
            arrived = std::move(joinedText);
        transaction.Commit();
    }
    if (arrived) {
        m_notifier.NotifyArrival(sms.Number, *arrived);
        record.Number = sms.Number;
        record.SCA = sms.SCA;
        record.ReceiveTimeSC = receiveTimeSC;
        record.StartTime = FormatStartTime(context.StartTime);
        record.IMEI = context.IMEI;
        record.TextSMS = *arrived;
        record.SMSCount = single ? 1 : sms.IED2;
        record.PDU = sms.PDU;
        m_notifier.ArrivalStored(record);
    }
    if (arrived && m_storedObserver != nullptr)
        m_storedObserver->WholeMessageStored(storedKey, sms.Number, *arrived);
    return true;
}

} // namespace vexlor
