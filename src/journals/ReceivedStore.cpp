#include "journals/ReceivedStore.h"

#include "store/Transaction.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace vexlor {
namespace {

// Parts belong together only when their service-centre times lie strictly within two hours.
constexpr long long kAssemblyWindowMs = 2LL * 60 * 60 * 1000;

// The table keeps CRC-32 values as signed 32-bit integers.
std::int64_t StoredHash(std::uint32_t hash) {
    return static_cast<std::int32_t>(hash);
}

bool IsPartOfConcatenated(const TSMSDeliver& sms) {
    return sms.UDHI == 1 && sms.IED2 > 1;
}

long long DistanceMs(TDateTime a, TDateTime b) {
    return std::llabs(std::llround((a - b) * 86400000.0));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::string Printf(const char* format, int a, int b = 0, int c = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

} // namespace

int ListingStatus(const std::string& line) {
    const auto first = line.find(',');
    if (first == std::string::npos)
        return -1;
    const auto second = line.find(',', first + 1);
    if (second == std::string::npos)
        return -1;
    const std::string field = line.substr(first + 1, second - first - 1);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        negative = field[i++] == '-';
    if (i == field.size() || field.size() - i > 9)
        return -1;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return -1;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

ReceivedStore::ReceivedStore(Database& db, ArrivalNotifier& notifier, ProgramLog log, Clock clock)
    : m_db(db), m_notifier(notifier), m_log(std::move(log)), m_clock(std::move(clock)) {}

bool ReceivedStore::IsStored(std::uint32_t hash) {
    Statement lookup = m_db.Prepare("select Hash from receivedsms where Hash=:prmInt");
    lookup.BindInt("prmInt", StoredHash(hash));
    return lookup.Step();
}

void ReceivedStore::Insert(const TSMSDeliver& sms, const ReceptionContext& context, TDateTime receiveTimeSC,
                           bool single) {
    Statement insert = m_db.Prepare("insert into receivedsms\n"
                                    "(Hash, SCA, Number, ReceiveTimeSC, ReceiveTimeClient, TextSMS, PDU, "
                                    "StartTime, IMEI, SMSCount, SMSNo,\n"
                                    "FullSMS, RefNum, MainHash)\n"
                                    "values (:prmInt, :prmStr, :prmStr2, :prmDT, :prmDT2, :prmStr3, "
                                    ":prmStr4, :prmStr5, :prmStr6, :prmInt2,\n"
                                    ":prmInt3, :prmBool, :prmInt4, :prmInt5)");
    insert.BindInt("prmInt", StoredHash(sms.Hash))
        .BindText("prmStr", sms.SCA)
        .BindText("prmStr2", sms.Number)
        .BindDateTime("prmDT", receiveTimeSC)
        .BindDateTime("prmDT2", m_clock())
        .BindText("prmStr3", sms.Text)
        .BindText("prmStr4", sms.PDU)
        .BindText("prmStr5", FormatStartTime(context.StartTime))
        .BindText("prmStr6", context.IMEI)
        .BindInt("prmInt2", single ? 1 : sms.IED2)
        .BindInt("prmInt3", single ? 1 : sms.IED3)
        .BindBool("prmBool", single)
        .BindInt("prmInt4", single ? 0 : sms.IED1)
        .BindInt("prmInt5", single ? StoredHash(sms.Hash) : 0);
    insert.Execute();
}

bool ReceivedStore::TryComplete(const TSMSDeliver& sms, TDateTime receiveTimeSC, std::string& joinedText) {
    struct Slot {
        std::optional<std::int64_t> hash;
        std::string text;
    };
    std::vector<Slot> slots(sms.IED2);
    int rows = 0;
    Statement waiting = m_db.Prepare("select Hash, SMSNo, TextSMS, ReceiveTimeSC from receivedsms\n"
                                     "where Number=:prmStr and SMSCount=:prmInt and RefNum=:prmInt2\n"
                                     "and FullSMS=0 and MainHash=0");
    waiting.BindText("prmStr", sms.Number).BindInt("prmInt", sms.IED2).BindInt("prmInt2", sms.IED1);
    while (waiting.Step()) {
        if (DistanceMs(waiting.DateTime("ReceiveTimeSC"), receiveTimeSC) >= kAssemblyWindowMs)
            continue;
        ++rows;
        const std::int64_t number = waiting.Int("SMSNo");
        if (number >= 1 && number <= sms.IED2)
            slots[static_cast<std::size_t>(number - 1)] = {waiting.Int("Hash"), waiting.Text("TextSMS")};
    }
    if (rows > sms.IED2) {
        if (m_log)
            m_log(Printf("Error: smscount(%d) > SMS.IED2(%d); RefNum %d\r", rows, sms.IED2, sms.IED1));
        return false;
    }
    // Every part must be there; a part received twice must not stand in for a missing one.
    for (const Slot& slot : slots)
        if (!slot.hash)
            return false;

    joinedText.clear();
    for (const Slot& slot : slots)
        joinedText += slot.text;
    const std::int64_t mainHash = StoredHash(sms.Hash);
    Statement link = m_db.Prepare("update receivedsms set MainHash=:prmInt where Hash=:prmInt2");
    for (const Slot& slot : slots) {
        if (*slot.hash == mainHash)
            continue;
        link.Reset();
        link.BindInt("prmInt", mainHash).BindInt("prmInt2", *slot.hash);
        link.Execute();
    }
    Statement whole = m_db.Prepare(
        "update receivedsms set MainHash=:prmInt, TextSMS=:prmStr, FullSMS=1 where Hash=:prmInt");
    whole.BindInt("prmInt", mainHash).BindText("prmStr", joinedText);
    whole.Execute();
    return true;
}

void ReceivedStore::StoreReceivedSMS(const TSMSDeliver& sms, const ReceptionContext& context) {
    const TDateTime receiveTimeSC = AddMinutes(sms.SCTS, (context.LocalZone - sms.TimeZone) * 15.0);
    const bool single = !IsPartOfConcatenated(sms);
    std::optional<std::string> arrived;
    {
        Transaction transaction(m_db);
        if (IsStored(sms.Hash))
            return;
        Insert(sms, context, receiveTimeSC, single);
        std::string joinedText;
        if (single)
            arrived = sms.Text;
        else if (TryComplete(sms, receiveTimeSC, joinedText))
            arrived = std::move(joinedText);
        transaction.Commit();
    }
    if (arrived)
        m_notifier.NotifyArrival(sms.Number, *arrived);
}

void ReceivedStore::ImportStoredMessages(const std::string& listing, const ReceptionContext& context) {
    const std::vector<std::string> lines = SplitLines(listing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("+CMGL:") == std::string::npos)
            continue;
        const int status = ListingStatus(lines[i]);
        // 0 received unread, 1 received read; stored outgoing messages are passed over.
        if ((status != 0 && status != 1) || i + 1 >= lines.size())
            continue;
        ++i;
        TSMSDeliver sms;
        const int code = DeliverResultCode(ParseReceivedSMS(lines[i], CurrentLocalYear(), sms));
        if (code == 0)
            StoreReceivedSMS(sms, context);
        else if (code != 4 && m_log)
            m_log(Printf("Read SMS parse error: %d\r", code));
    }
}

} // namespace vexlor
