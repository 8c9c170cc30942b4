#include "link/ModemAnswers.h"

#include "base/TextTrim.h"
#include "link/ResultLines.h"
#include "link/UnsolicitedLines.h"

#include <cstdio>

namespace vexlor {

namespace {

// The integer of the text when it is one from 0 to 255.
bool ReadByteValue(const std::string& text, std::uint8_t& value) {
    long parsed = 0;
    if (!ParseLeadingBlankInteger(text, parsed) || parsed < 0 || parsed > 255)
        return false;
    value = static_cast<std::uint8_t>(parsed);
    return true;
}

bool IsControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// A final result code ends an answer; it is never its information text.
bool IsFinalResult(std::string_view line) {
    return line == "OK" || line == "ERROR" || line.starts_with("+CME ERROR") ||
           line.starts_with("+CMS ERROR");
}

} // namespace

SignalReading PowerLevel(std::string_view rawAnswer) {
    SignalReading reading;
    const std::string answer = StripUnsolicitedLines(rawAnswer);
    const auto p = answer.find("+CSQ:");
    if (p == std::string::npos)
        return reading;
    const auto c = answer.find(',', p);
    if (c == std::string::npos)
        return reading;
    const std::size_t rssiStart = p + 5;
    ReadByteValue(answer.substr(rssiStart, c - rssiStart), reading.rssi);
    // The reading ends at the line end; a modem that ends its lines with LF alone is read the same way.
    const auto r = answer.find_first_of("\r\n", c);
    if (r != std::string::npos)
        ReadByteValue(answer.substr(c + 1, r - c - 1), reading.ber);
    return reading;
}

std::string ExtractImei(std::string_view rawAnswer) {
    const std::string answer = StripUnsolicitedLines(rawAnswer);
    static constexpr std::string_view kEcho = "AT+CGSN\r";
    const auto k = answer.find(kEcho);
    if (k == std::string::npos)
        return {};
    // Drop the echo, its CR and the first character of the answer, which is a CR or LF; a modem that
    // starts its answer without one would otherwise lose the first digit of its IMEI.
    std::string_view rest = answer;
    rest.remove_prefix(k + kEcho.size());
    if (!rest.empty() && IsControlOrBlank(rest.front()))
        rest.remove_prefix(1);
    // Blank lines that remain after unsolicited lines were taken out are no IMEI either.
    rest = TrimBlankView(rest);
    const auto cr = rest.find_first_of("\r\n");
    if (cr == std::string_view::npos)
        return {};
    const std::string_view imei = TrimBlankView(rest.substr(0, cr));
    if (IsFinalResult(imei))
        return {};
    return std::string(imei);
}

int SignalPercent(int rssi) {
    const int scaled = (rssi + 1) * 100;
    int percent = scaled / 32;
    const int rest = scaled % 32;
    if (rest > 16 || (rest == 16 && percent % 2 == 1))
        ++percent;
    return percent;
}

std::string BerQuestionText(int ber) {
    switch (ber) {
    case 4:
        return "1.6 - 3.2%";
    case 5:
        return "3.2 - 6.4%";
    case 6:
        return "6.4 - 12.8%";
    case 7:
        return "> 12.8%";
    default:
        return {};
    }
}

std::string BerHintText(int ber) {
    static constexpr const char* kTexts[] = {"<< 0.2",    "0.2 - 0.4", "0.4 - 0.8",  "0.8 - 1.6",
                                             "1.6 - 3.2", "3.2 - 6.4", "6.4 - 12.8", "> 12.8"};
    if (ber >= 0 && ber <= 7)
        return kTexts[ber];
    return "<< 0.2";
}

SignalIndicator ShowSignalLevel(int rssi, int ber) {
    SignalIndicator indicator;
    if (rssi <= 5)
        indicator.level = 0;
    else if (rssi <= 11)
        indicator.level = 1;
    else if (rssi <= 16)
        indicator.level = 2;
    else if (rssi <= 21)
        indicator.level = 3;
    else if (rssi <= 26)
        indicator.level = 4;
    else
        indicator.level = 5;
    if (rssi < 99 && ber < 99) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Уровень сигнала: %d%%. Процент ошибок связи: %s%%.",
                      SignalPercent(rssi), BerHintText(ber).c_str());
        indicator.hint = buf;
    }
    return indicator;
}

} // namespace vexlor
