#include "link/ModemPreparation.h"

#include "link/UnsolicitedLines.h"

#include <cstdio>

namespace vexlor {

namespace {

std::string Format(const char* pattern, const std::string& value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, value.c_str());
    return buf;
}

class Preparation {
public:
    Preparation(ModemChannel& channel, const PreparationContext& context, Operator& op,
                StoredMessageIntake& intake)
        : m_channel(channel), m_context(context), m_operator(op), m_intake(intake) {}

    PreparationResult Run() {
        const bool mailing = m_context.variant == PreparationVariant::Mailing;
        if (!EchoOn() || !Signal())
            return m_result;
        if (mailing) {
            if (!PduMode() || !Imei())
                return m_result;
        } else {
            if (!Imei())
                return m_result;
            m_result.imeiTick = m_channel.ChannelClock().Tick();
            if (!PduMode())
                return m_result;
        }
        if (!Memory() || !Indications())
            return m_result;
        StoredMessages();
        m_result.ok = true;
        return m_result;
    }

private:
    bool CommandError() {
        m_operator.ShowMessage(kCommandErrorText, kCaptionError, MessageIcon::Error);
        return false;
    }

    bool EchoOn() {
        m_channel.LogLine("Установить эхо команд");
        return m_channel.SendAndWait("ATE1\r", "OK") || CommandError();
    }

    bool Signal() {
        std::string answer;
        if (!m_channel.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", answer))
            return CommandError();
        m_result.signal = PowerLevel(answer);
        if (m_context.variant == PreparationVariant::Mailing && m_context.showSignal)
            m_context.showSignal(ShowSignalLevel(m_result.signal.rssi, m_result.signal.ber));
        return JudgeSignal(m_result.signal, m_operator);
    }

    bool PduMode() {
        m_channel.LogLine("Установить режим текста СМС: PDU");
        return m_channel.SendAndWait("AT+CMGF=0\r", "OK") || CommandError();
    }

    bool Imei() {
        std::string answer;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_channel.SendAndCapture("AT+CGSN\r", "AT+CGSN", "OK", answer))
                return CommandError();
            m_result.imei = ExtractImei(answer);
            if (!m_result.imei.empty())
                return true;
        }
        m_channel.LogLine(Format("I can't extract IMEI: \"%s\"", answer));
        m_operator.ShowMessage("Не могу получить IMEI.", kCaptionError, MessageIcon::Error);
        return false;
    }

    bool Memory() {
        m_channel.LogLine("Установить предпочтительную память для принятых СМС");
        return m_channel.SendAndWait("AT+CPMS=\"SM\"\r", "OK") || CommandError();
    }

    bool Indications() {
        m_channel.LogLine("Включить уведомление о доставке/приеме СМС");
        std::string answer;
        // The first form has the modem buffer indications while the link is busy; some modems refuse it.
        return m_channel.SendAndCapture("AT+CNMI=2,2,0,1,0\r", "AT+CNMI", "OK", answer) ||
               m_channel.SendAndCapture("AT+CNMI=1,2,0,1,0\r", "AT+CNMI", "OK", answer) || CommandError();
    }

    void StoredMessages() {
        std::string listing;
        if (!m_channel.SendAndCapture("AT+CMGL=4\r", "AT+CMGL", "OK", listing))
            CommandError();
        m_intake.ImportStoredMessages(StripUnsolicitedLines(listing), m_context.timeZone, m_context.startTime,
                                      m_result.imei);
        if (!m_channel.SendAndWait("AT+CMGD=1,4\r", "OK"))
            CommandError();
    }

    ModemChannel& m_channel;
    const PreparationContext& m_context;
    Operator& m_operator;
    StoredMessageIntake& m_intake;
    PreparationResult m_result;
};

} // namespace

bool JudgeSignal(const SignalReading& signal, Operator& op) {
    char text[256];
    if (signal.rssi <= 11) {
        std::snprintf(text, sizeof text, "Низкий уровень сигнала (%d%%).\rПродолжить?",
                      SignalPercent(signal.rssi));
        return op.Ask({text, kCaptionWarning, QuestionButtons::YesNo, Answer::Yes, MessageIcon::Warning}) ==
               Answer::Yes;
    }
    if (signal.ber >= 4 && signal.ber <= 98) {
        std::snprintf(text, sizeof text, "Плохое качество связи - большой процент ошибок (%s).\rПродолжить?",
                      BerQuestionText(signal.ber).c_str());
        return op.Ask({text, kCaptionWarning, QuestionButtons::YesNo, Answer::Yes, MessageIcon::Warning}) ==
               Answer::Yes;
    }
    return true;
}

PreparationResult PrepareModem(ModemChannel& channel, const PreparationContext& context, Operator& op,
                               StoredMessageIntake& intake) {
    return Preparation(channel, context, op, intake).Run();
}

bool RefreshSignal(ModemChannel& channel, const std::function<void(const SignalIndicator&)>& showSignal,
                   SignalReading* reading) {
    std::string answer;
    if (!channel.SendAndCapture("AT+CSQ\r", "AT+CSQ", "OK", answer))
        return false;
    const SignalReading signal = PowerLevel(answer);
    if (reading != nullptr)
        *reading = signal;
    if (showSignal)
        showSignal(ShowSignalLevel(signal.rssi, signal.ber));
    return true;
}

} // namespace vexlor
