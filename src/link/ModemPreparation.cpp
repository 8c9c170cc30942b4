#include "link/ModemPreparation.h"

#include "base/FillIn.h"
#include "link/ModemMemory.h"

#include <initializer_list>
#include <string_view>

namespace vexlor {

namespace {

// The numeric code after `prefix` in the answer, -1 when there is none.
int ErrorCode(const std::string& answer, std::size_t prefixEnd) {
    std::size_t pos = prefixEnd;
    while (pos < answer.size() && answer[pos] == ' ')
        ++pos;
    int code = -1;
    for (; pos < answer.size() && answer[pos] >= '0' && answer[pos] <= '9' && code < 100000; ++pos)
        code = (code < 0 ? 0 : code * 10) + (answer[pos] - '0');
    return code;
}

std::string Refusal(const std::string& answer, const char* prefix, std::initializer_list<int> codes) {
    const std::size_t at = answer.find(prefix);
    if (at == std::string::npos)
        return {};
    const int code = ErrorCode(answer, at + std::char_traits<char>::length(prefix));
    for (const int wanted : codes)
        if (code == wanted)
            return std::string(prefix) + " " + std::to_string(code);
    return {};
}

std::string WithoutCr(std::string_view command) {
    std::string text(command);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

class Preparation {
public:
    Preparation(ModemChannel& channel, const PreparationContext& context, Operator& op,
                StoredMessageIntake& intake)
        : m_channel(channel), m_context(context), m_operator(op), m_intake(intake) {}

    PreparationResult Run() {
        const bool mailing = m_context.variant == PreparationVariant::Mailing;
        // A modem left at the message-body prompt by a program that stopped or crashed mid-send takes
        // every command as body text until ESC; ESC first frees it, and a modem not at the prompt ignores it.
        m_channel.CancelPrompt();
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
    // One command of the preparation. A refusal of a starting modem is answered by sending the command
    // again, up to kRefusedCommandRepeats times, kRefusedCommandPauseMs apart, each repeat noted in the
    // traffic log; any other failure, and the last refusal, end it with false.
    bool Command(std::string_view command, std::string_view echo = {}, std::string* response = nullptr) {
        for (int repeat = 1;; ++repeat) {
            if (Once(command, echo, response))
                return true;
            if (repeat > kRefusedCommandRepeats || !RepeatAfterRefusal(command, repeat))
                return false;
        }
    }

    // Each form in turn until one is answered: some modems refuse a form for good, so its refusal goes
    // straight to the next one, and the whole series is what a starting modem's refusal repeats.
    bool FirstAnswered(std::initializer_list<std::string_view> forms, std::string_view echo = {}) {
        for (int repeat = 1;; ++repeat) {
            for (const std::string_view form : forms)
                if (Once(form, echo, nullptr))
                    return true;
            if (repeat > kRefusedCommandRepeats || !RepeatAfterRefusal(*(forms.end() - 1), repeat))
                return false;
        }
    }

    bool Once(std::string_view command, std::string_view echo, std::string* response) {
        if (response != nullptr)
            response->clear();
        return m_channel.Exchange(command, "OK", echo, response) == ExchangeResult::Answered;
    }

    // After a failed command: whether it was a starting modem's refusal, in which case the repeat is
    // logged and its pause waited; false when the command must not be sent again.
    bool RepeatAfterRefusal(std::string_view command, int repeat) {
        if (m_channel.StopRequested() && m_channel.Profile().honoursStop)
            return false;
        const std::string refusal = StartingModemRefusal(m_channel.LastAnswer());
        if (refusal.empty())
            return false;
        m_channel.LogLine(FillIn("Модем не готов: %s на %s, повтор %d из %d через 1 с",
                                 {refusal, WithoutCr(command), repeat, kRefusedCommandRepeats}));
        if (m_channel.Profile().pumpBetweenReads)
            m_channel.PumpWait(kRefusedCommandPauseMs);
        else
            m_channel.ChannelClock().Sleep(kRefusedCommandPauseMs);
        return !(m_channel.StopRequested() && m_channel.Profile().honoursStop);
    }

    bool CommandError() {
        m_operator.ShowMessage(kCommandErrorText, kCaptionError, MessageIcon::Error);
        return false;
    }

    bool EchoOn() {
        m_channel.LogLine("Установить эхо команд");
        return Command("ATE1\r") || CommandError();
    }

    bool Signal() {
        std::string answer;
        if (!Command("AT+CSQ\r", "AT+CSQ", &answer))
            return CommandError();
        m_result.signal = PowerLevel(answer);
        if (m_context.variant == PreparationVariant::Mailing && m_context.showSignal)
            m_context.showSignal(ShowSignalLevel(m_result.signal.rssi, m_result.signal.ber));
        return JudgeSignal(m_result.signal, m_operator);
    }

    bool PduMode() {
        m_channel.LogLine("Установить режим текста СМС: PDU");
        return Command("AT+CMGF=0\r") || CommandError();
    }

    bool Imei() {
        std::string answer;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Command("AT+CGSN\r", "AT+CGSN", &answer))
                return CommandError();
            m_result.imei = ExtractImei(answer);
            if (!m_result.imei.empty())
                return true;
        }
        m_channel.LogLine(FillIn("I can't extract IMEI: \"%s\"", {answer}));
        m_operator.ShowMessage("Не могу получить IMEI.", kCaptionError, MessageIcon::Error);
        return false;
    }

    bool Memory() {
        m_channel.LogLine("Установить предпочтительную память для принятых СМС");
        // New messages must land where the listing and the reads look: the SIM for all three memories.
        // A modem that refuses the three-memory form gets the one-memory form.
        return FirstAnswered({"AT+CPMS=\"SM\",\"SM\",\"SM\"\r", "AT+CPMS=\"SM\"\r"}) || CommandError();
    }

    bool Indications() {
        m_channel.LogLine("Включить уведомление о доставке/приеме СМС");
        // New messages are stored in the modem's memory with a "+CMTI:" indication (mt=1), never handed
        // to the port alone: what arrives while nobody reads, or while the program is killed, stays there
        // until the program has committed it. Status reports still come straight as "+CDS:". The first
        // form has the modem buffer indications while the link is busy.
        return FirstAnswered({"AT+CNMI=2,1,0,1,0\r", "AT+CNMI=1,1,0,1,0\r"}, "AT+CNMI") || CommandError();
    }

    // Every received message the memory holds is stored, then deleted by its index; a failed listing
    // deletes nothing and leaves them for the next start.
    void StoredMessages() {
        std::string listing;
        if (!Command("AT+CMGL=4\r", "AT+CMGL", &listing)) {
            m_channel.LogLine(kListingFailedText);
            m_operator.ShowMessage(kListingFailedText, kCaptionWarning, MessageIcon::Warning);
            return;
        }
        ModemMemory(m_channel, m_intake)
            .ImportListing(listing, IntakeContext{m_context.timeZone, m_context.startTime, m_result.imei});
    }

    ModemChannel& m_channel;
    const PreparationContext& m_context;
    Operator& m_operator;
    StoredMessageIntake& m_intake;
    PreparationResult m_result;
};

} // namespace

std::string StartingModemRefusal(const std::string& answer) {
    if (answer.find("+CME ERROR:") != std::string::npos)
        return Refusal(answer, "+CME ERROR:", {14, 515});
    if (answer.find("+CMS ERROR:") != std::string::npos)
        return Refusal(answer, "+CMS ERROR:", {314, 515});
    if (answer.find("ERROR") != std::string::npos)
        return "ERROR";
    return {};
}

bool JudgeSignal(const SignalReading& signal, Operator& op) {
    if (signal.rssi <= 11) {
        const std::string text =
            FillIn("Низкий уровень сигнала (%d%%).\rПродолжить?", {SignalPercent(signal.rssi)});
        return op.Ask({text, kCaptionWarning, QuestionButtons::YesNo, Answer::Yes, MessageIcon::Warning}) ==
               Answer::Yes;
    }
    if (signal.ber >= 4 && signal.ber <= 98) {
        const std::string text = FillIn("Плохое качество связи - большой процент ошибок (%s).\rПродолжить?",
                                        {BerQuestionText(signal.ber)});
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
