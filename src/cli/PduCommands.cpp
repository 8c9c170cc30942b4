// smsvexlor-cli pdu submit | deliver | status: the codec on the command line.
#include "base/DateTime.h"
#include "cli/CliCommon.h"
#include "lists/NumberRule.h"
#include "pdu/DeliverParser.h"
#include "pdu/StatusReportParser.h"
#include "pdu/SubmitBuilder.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vexlor::cli {
namespace {

// The destination as a list holds it ("+7 (916) 123-45-67", "8 916 123 45 67"; the trunk 8 as the
// settings say), brought to the digits of the international number that the builder takes.
std::string DestinationDigits(const std::string& number) {
    // The trunk-8 setting is read at each call, so the same written number can give other digits
    // after the setting changes.
    NumberOptions options;
    options.trunkEightIsRussian = ReadSettings().TrunkEightIsRussian;
    std::optional<std::string> normal = NormalisedListNumber(number, options);
    if (!normal)
        throw CliFailure("Неправильный номер получателя: \"" + number +
                         "\" (нужны от 1 до 20 цифр, перед ними может стоять \"+\").");
    // The plus is dropped because the builder takes digits only: "+79161234567" becomes
    // "79161234567", while a result without a plus is returned as it stands.
    if (normal->front() == '+')
        normal->erase(0, 1);
    return *normal;
}

// The PDU as the parsers see it once blanks and line breaks are gone; refused unless whole hex octets.
void CheckPdu(const std::string& pdu) {
    // This stripped copy serves the checks only; the callers hand the parsers the PDU as it was
    // typed.
    std::string digits;
    for (const char c : pdu)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            digits.push_back(c);
    // Emptiness is tested first because an empty string would pass both tests below: all_of is
    // true for no characters, and a length of 0 is even.
    if (digits.empty())
        throw CliFailure("the PDU is empty");
    // The lambda takes unsigned char because isxdigit is undefined for negative values other than
    // EOF, which a non-ASCII byte gives where char is signed.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        throw CliFailure("the PDU holds characters other than hex digits");
    // Two digits make one octet, so "07 91 9" is refused with its five digits.
    if (digits.size() % 2 != 0)
        throw CliFailure("the PDU has an odd number of hex digits");
}

// A zero value gives an empty string, so the JSON key stays present without showing a made-up
// date. Otherwise the first 19 characters are kept: 10 of the date, one separator and 8 of the
// time.
std::string TimeText(TDateTime value) {
    if (value == 0)
        return "";
    // "YYYY-MM-DD HH:MM:SS" without the milliseconds, which time stamps never carry.
    return FormatIsoDateTime(value).substr(0, 19);
}

// Writes the object on one line with its keys in the order given. Non-ASCII text stays UTF-8, and
// the replace handler puts U+FFFD in place of invalid bytes, where the default handler would throw
// and lose the whole output.
void Print(const nlohmann::ordered_json& object) {
    std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

int Submit(const std::string& written, const std::string& text, bool report,
           std::optional<unsigned> fixedRef) {
    const std::string number = DestinationDigits(written);
    // The builder passes the upper bound it allows, and a fixed reference is masked with it: 300
    // with a bound of 255 gives 44. The condition tests whether a reference was given, not its
    // value, so --ref 0 is used as 0 and not replaced by a random one.
    const ReferenceSource reference = [fixedRef](std::uint16_t upper) {
        return fixedRef ? static_cast<std::uint16_t>(*fixedRef & upper) : RandomReference(upper);
    };
    const OutgoingMessage message = PlanOutgoingMessage(number, text, report, reference);
    // An empty part list is how the plan reports a text that is too long; partCount still tells
    // how many parts it would need.
    if (message.parts.empty())
        throw CliFailure("the text needs " + std::to_string(message.partCount) + " parts, more than " +
                         std::to_string(kMaxParts));
    for (const OutgoingPart& part : message.parts)
        std::cout << part.cmgsLength << ' ' << part.pdu << '\n';
    return 0;
}

// The exit code is 0 even when the parser rejects the PDU: its verdict is the "result" key, which
// a script has to read. Only a PDU that fails CheckPdu ends the command with an error.
int Deliver(const std::string& pdu) {
    CheckPdu(pdu);
    TSMSDeliver sms;
    // The time stamp in a PDU has a two-digit year, so the parser is also given the current local
    // year.
    const int result = DeliverResultCode(ParseReceivedSMS(pdu, CurrentLocalYear(), sms));
    Print({{"result", result},         {"pdu", sms.PDU},
           {"hash", sms.Hash},         {"sca", sms.SCA},
           {"mti", sms.MTI},           {"mms", sms.MMS},
           {"udhi", sms.UDHI},         {"oalen", sms.OALen},
           {"npi", sms.NPI},           {"ton", sms.TON},
           {"number", sms.Number},     {"pid", sms.PID},
           {"dcs", sms.DCS},           {"scts", TimeText(sms.SCTS)},
           {"timezone", sms.TimeZone}, {"udl", sms.UDL},
           {"udhl", sms.UDHL},         {"iei", sms.IEI},
           {"iedl", sms.IEDL},         {"ied1", sms.IED1},
           {"ied2", sms.IED2},         {"ied3", sms.IED3},
           {"text", sms.Text}});
    return 0;
}

int Status(const std::string& pdu) {
    CheckPdu(pdu);
    TSMSStatus report;
    // Every outcome other than Usable becomes "ok": false, and the fields are printed as the
    // parser left them.
    const bool usable = ParseStatusReport(pdu, CurrentLocalYear(), report) == StatusReportResult::Usable;
    Print({{"ok", usable},
           {"mr", report.MR},
           {"number", report.Number},
           {"scts", TimeText(report.SCTS)},
           {"scts_zone", report.SCTSZone},
           {"dt", TimeText(report.DT)},
           {"dt_zone", report.DTZone},
           {"status", report.Status},
           {"mms", report.MMS},
           {"report_pdu", report.ReportPDU}});
    return 0;
}

struct SubmitOptions {
    std::string number;
    std::string text;
    bool report = false;
    // Optional, so that a reference left out differs from a reference of 0.
    std::optional<unsigned> reference;
};

void AddPduCommands(CLI::App& app) {
    CLI::App* pdu = app.add_subcommand("pdu", "Сборка и разбор PDU СМС");
    pdu->require_subcommand(1);

    auto submitOptions = std::make_shared<SubmitOptions>();
    CLI::App* submit = pdu->add_subcommand("submit", "PDU SMS-SUBMIT сообщения: по строке на часть, "
                                                     "<длина для AT+CMGS> <PDU>");
    submit
        ->add_option("--number", submitOptions->number,
                     "Номер получателя, как в списке: \"+7 (916) 123-45-67\", \"89161234567\" (8 в начале "
                     "по настройке TrunkEightIsRussian)")
        ->required();
    submit->add_option("--text", submitOptions->text, "Текст СМС (UTF-8)")->required();
    submit->add_flag("--report", submitOptions->report, "Запросить отчет о доставке");
    submit->add_option("--ref", submitOptions->reference, "Номер составного сообщения (без него случайный)")
        ->check(CLI::Range(0, 65535));
    SetAction(submit, [submitOptions] {
        return Submit(submitOptions->number, submitOptions->text, submitOptions->report,
                      submitOptions->reference);
    });

    auto deliverPdu = std::make_shared<std::string>();
    CLI::App* deliver = pdu->add_subcommand("deliver", "Разобрать PDU SMS-DELIVER в JSON");
    deliver->add_option("PDU", *deliverPdu, "PDU в шестнадцатеричном виде")->required();
    SetAction(deliver, [deliverPdu] { return Deliver(*deliverPdu); });

    auto statusPdu = std::make_shared<std::string>();
    CLI::App* status = pdu->add_subcommand("status", "Разобрать PDU SMS-STATUS-REPORT в JSON");
    status->add_option("PDU", *statusPdu, "PDU в шестнадцатеричном виде")->required();
    SetAction(status, [statusPdu] { return Status(*statusPdu); });
}

// Constructing this object before main enters AddPduCommands in the list that main walks through.
const CommandGroup group(&AddPduCommands);

} // namespace
} // namespace vexlor::cli
