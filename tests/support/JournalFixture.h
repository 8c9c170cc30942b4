#pragma once

#include "base/DateTime.h"
#include "base/Utf8.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <cstdio>
#include <string>

namespace vexlor::test {

// A fresh in-memory database with the program's tables.
inline Database MemoryStore() {
    Database db(":memory:");
    CreateMissingTables(db);
    return db;
}

inline TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

inline TDateTime PlusMinutes(TDateTime value, double minutes) {
    return AddMinutes(value, minutes);
}

// Semi-octets of a decimal field, low digit first.
inline std::string Swapped(int value) {
    char buf[12]; // room for any int, so that an optimising build sees no truncation
    std::snprintf(buf, sizeof buf, "%02d", value);
    return {buf[1], buf[0]};
}

inline std::string Hex2(unsigned value) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    return buf;
}

// An SMS-DELIVER PDU with a UCS2 text (code points up to U+FFFF, given as UTF-8) from an international
// number, time stamp in the given zone (quarter hours, 0 to 79), optionally a part of a concatenated message.
struct DeliverSpec {
    std::string number = "79161234567";
    std::string text = "Hi";
    TDateTime scts = 0;
    int zone = 12;
    int reference = 0; // with parts > 0: the concatenation header
    int parts = 0;
    int part = 0;
};

inline std::string MakeDeliverPdu(const DeliverSpec& spec) {
    std::string oa = spec.number;
    if (oa.size() % 2)
        oa += 'F';
    std::string oaSwapped;
    for (std::size_t i = 0; i < oa.size(); i += 2)
        oaSwapped += {oa[i + 1], oa[i]};
    std::string ud;
    for (std::size_t i = 0; i < spec.text.size();) {
        const char32_t code = NextCodePoint(spec.text, i); // the test texts stay in the BMP
        ud += Hex2(code >> 8) + Hex2(code);
    }
    std::string header;
    if (spec.parts > 0)
        header = "050003" + Hex2(spec.reference) + Hex2(spec.parts) + Hex2(spec.part);
    const DateTimeParts t = DecodeDateTime(spec.scts);
    const std::string stamp = Swapped(t.year % 100) + Swapped(t.month) + Swapped(t.day) + Swapped(t.hour) +
                              Swapped(t.minute) + Swapped(t.second) + Swapped(spec.zone);
    return "07919761989901F0" + std::string(spec.parts > 0 ? "44" : "04") + Hex2(spec.number.size()) + "91" +
           oaSwapped + "0008" + stamp + Hex2((header.size() + ud.size()) / 2) + header + ud;
}

} // namespace vexlor::test
