#pragma once

#include "base/Operator.h"
#include "link/ModemAnswers.h"
#include "link/ModemChannel.h"
#include "link/StoredMessageIntake.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vexlor {

enum class PreparationVariant { Mailing, Reception };

inline constexpr const char* kCommandErrorText = "Ошибка при выполнении AT-команды.";

// A modem that has just started refuses commands until it is ready: a SIM800 answers "ERROR" until
// "SMS Ready", a Wavecom "+CME ERROR: 515", others "+CME ERROR: 14" (SIM busy) or "+CMS ERROR: 314/515".
// The preparation sends such a refused command again up to this many times, this far apart.
inline constexpr int kRefusedCommandRepeats = 5;
inline constexpr std::uint32_t kRefusedCommandPauseMs = 1000;

// The refusal in a command's answer that a starting modem gives ("ERROR", "+CME ERROR: 14", "+CME ERROR:
// 515", "+CMS ERROR: 314" or "+CMS ERROR: 515"), as it appears in the answer; empty for any other answer,
// other error codes included.
std::string StartingModemRefusal(const std::string& answer);

// What the preparation needs from its run.
struct PreparationContext {
    PreparationVariant variant = PreparationVariant::Mailing;
    int timeZone = 12;       // the run's local zone in quarter hours
    TDateTime startTime = 0; // the run's start
    // The mailing window's signal indicator (mailing only; may be empty).
    std::function<void(const SignalIndicator&)> showSignal;
};

struct PreparationResult {
    bool ok = false;
    std::string imei;
    SignalReading signal;
    std::uint32_t imeiTick = 0; // reception: the tick noted right after the IMEI was read
};

// Brings a freshly opened channel into a known state: echo on, signal judged, PDU mode, IMEI, SIM memory,
// new-message and status-report indications, stored messages handed to the intake and deleted.
PreparationResult PrepareModem(ModemChannel& channel, const PreparationContext& context, Operator& op,
                               StoredMessageIntake& intake);

// Asks the operator about a weak signal or a high bit error rate; false when the answer is No.
bool JudgeSignal(const SignalReading& signal, Operator& op);

// The mailing's signal refresh: "AT+CSQ", then the reading and the indicator; false when the command failed.
bool RefreshSignal(ModemChannel& channel, const std::function<void(const SignalIndicator&)>& showSignal,
                   SignalReading* reading = nullptr);

} // namespace vexlor
