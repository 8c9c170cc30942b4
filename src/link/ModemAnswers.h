#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexlor {

// A signal reading of "AT+CSQ": rssi 0-31 and ber class 0-7, 99 for no reading.
struct SignalReading {
    std::uint8_t rssi = 99;
    std::uint8_t ber = 99;
};

// Reads the "AT+CSQ" answer; both stay 99 when it cannot be read.
SignalReading PowerLevel(std::string_view answer);

// Reads the IMEI from the "AT+CGSN" answer (echo included); empty when there is none.
std::string ExtractImei(std::string_view answer);

// (rssi + 1) / 32 * 100, halves to the even neighbour.
int SignalPercent(int rssi);

// The bit error text of the operator's question (classes 4-7; empty otherwise).
std::string BerQuestionText(int ber);
// The bit error text of the signal indicator's hint, without the percent sign.
std::string BerHintText(int ber);

// The mailing window's signal indicator: one of six pictures and its hint.
struct SignalIndicator {
    int level = 5;    // 0 (no bars) to 5 (full bars)
    std::string hint; // empty when there is no reading
};

SignalIndicator ShowSignalLevel(int rssi, int ber);

} // namespace vexlor
