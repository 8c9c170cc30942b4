// Building and parsing the PDUs of one SMS, as a mailing and a reception do for every message.
#include "pdu/DeliverParser.h"
#include "pdu/StatusReportParser.h"
#include "pdu/SubmitBuilder.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

void BuildSubmit7bit160(benchmark::State& state) {
    const std::string text = Repeat("Hello from SMS Vexlor! ", 7).substr(0, 160);
    for (auto _ : state)
        benchmark::DoNotOptimize(vexlor::ShortSMSTextToPDU("79161234567", text, true, true));
}
BENCHMARK(BuildSubmit7bit160);

void BuildSubmitUcs2Of70(benchmark::State& state) {
    const std::string text =
        Repeat("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ", 10); // "Привет " x 10
    for (auto _ : state)
        benchmark::DoNotOptimize(vexlor::ShortSMSTextToPDU("79161234567", text, false, true));
}
BENCHMARK(BuildSubmitUcs2Of70);

// The year two-digit time stamps are read against.
constexpr int kYear = 2026;

void ParseDeliver(benchmark::State& state, const std::string& pdu) {
    vexlor::TSMSDeliver sms;
    if (vexlor::ParseReceivedSMS(pdu, kYear, sms) != vexlor::DeliverResult::Parsed)
        state.SkipWithError("the sample PDU does not parse");
    for (auto _ : state)
        benchmark::DoNotOptimize(vexlor::ParseReceivedSMS(pdu, kYear, sms));
}

// An SMS-DELIVER made from the fields of an SMS-SUBMIT the builder made: a 160-septet 7-bit text
// and a 70-character UCS2 text from an international sender.
std::string DeliverFromSubmit(const std::string& text, bool is7bit) {
    const std::string submit = vexlor::ShortSMSTextToPDU("79161234567", text, is7bit, false);
    // Submit: 00 | 01 | MR | 0B 91 digits(12) | PID | DCS | UDL | UD
    const std::string afterMr = submit.substr(6);
    const std::string address = afterMr.substr(0, 16);
    const std::string pidDcs = afterMr.substr(16, 4);
    const std::string userData = afterMr.substr(20);
    return "07919761989901F0"
           "04" +
           address + pidDcs + "42305041035180" + userData;
}

void ParseDeliver7bit(benchmark::State& state) {
    ParseDeliver(state, DeliverFromSubmit(Repeat("Hello from SMS Vexlor! ", 7).substr(0, 160), true));
}
BENCHMARK(ParseDeliver7bit);

void ParseDeliverUcs2(benchmark::State& state) {
    ParseDeliver(state,
                 DeliverFromSubmit(Repeat("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ", 10), false));
}
BENCHMARK(ParseDeliverUcs2);

void ParseStatusReport(benchmark::State& state) {
    const std::string pdu = "07919761989901F006D60B911326880736F4111011719551401110117195714000";
    vexlor::TSMSStatus report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexlor::ParseStatusReport(pdu, kYear, report));
        benchmark::DoNotOptimize(report.ReportPDU.data());
    }
    if (report.ReportPDU.empty())
        state.SkipWithError("the sample report is not usable");
}
BENCHMARK(ParseStatusReport);

} // namespace
