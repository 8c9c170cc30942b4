/*
 * Opens a port, sends the modem two queries and turns their outcome into one message, shown to the
 * operator and returned to the caller. Run opens and closes the port around Steps, which decides
 * the verdict; Command carries out one query and ends the test itself on a write or read failure.
 * The answers judged are the last chunks the channel read, not the whole exchange.
 */
#include "link/ConnectionTest.h"

#include "base/FillIn.h"
#include "link/ModemAnswers.h"

namespace vexlor {

namespace {

class ConnectionTest {
public:
    ConnectionTest(Operator& op, const std::function<void(const std::string&)>& logBox,
                   const ChannelProfile& profile, Clock& clock)
        : m_operator(op), m_logBox(logBox), m_channel(profile, op, Hooks(logBox, clock)) {}

    ConnectionTestResult Run(const std::string& portName) {
        // OpenPort has already shown its message, so the result is built here without Show, which
        // would display it a second time.
        if (!m_channel.OpenPort(portName))
            return {false, m_channel.LastOpenMessage(), kCaptionError, MessageIcon::Error,
                    m_channel.LastErrorLine()};
        ConnectionTestResult result = Steps();
        m_channel.ClosePort();
        return result;
    }

private:
    // Static because it runs in the initializer list, before m_channel exists. The log hook
    // defaults to AddLog, so it has to be cleared explicitly to keep the chunks out of the traffic
    // log.
    static ChannelHooks Hooks(const std::function<void(const std::string&)>& logBox, Clock& clock) {
        ChannelHooks hooks;
        hooks.clock = &clock;
        hooks.log = nullptr;
        hooks.logBox = logBox;
        return hooks;
    }

    ConnectionTestResult Show(std::string text, const char* caption, MessageIcon icon, bool passed = false) {
        // The text must be shown before it is moved into the result below.
        m_operator.ShowMessage(text, caption, icon);
        return {passed, std::move(text), caption, icon, {}};
    }

    // One command of the test; false when the test ends here (its message already shown).
    bool Command(const char* title, const char* command, ExchangeResult& outcome, std::string& answer,
                 ConnectionTestResult& ended) {
        if (m_logBox)
            m_logBox(title);
        outcome = m_channel.Exchange(command, "OK");
        // Exchange empties the last chunk at its start, so after a silent time-out this is an
        // empty string and not the previous answer.
        answer = m_channel.LastChunk();
        switch (outcome) {
        case ExchangeResult::WriteFailed:
            ended = Show("Ошибка записи в порт.", kCaptionError, MessageIcon::Error);
            return false;
        case ExchangeResult::ShortWrite:
            ended = Show(kShortWriteText, kCaptionError, MessageIcon::Error);
            return false;
        case ExchangeResult::ReadFailed:
            ended = Show("Ошибка чтения порта.", kCaptionError, MessageIcon::Error);
            return false;
        // An "ERROR" answer and a time-out do not end the test here; Steps weighs them once it has
        // both answers.
        default:
            return true;
        }
    }

    ConnectionTestResult Steps() {
        ConnectionTestResult ended;
        ExchangeResult outcome{};
        std::string first;
        std::string second;
        // A modem left at the message-body prompt by a crashed program would take the queries as text.
        m_channel.CancelPrompt();
        if (!Command("#1 Получить IMEI:", "AT+CGSN\r", outcome, first, ended))
            return ended;
        // A silent modem is not asked a second time. The outcome stays TimedOut and falls through
        // to the time-out check below, which serves both queries.
        if (outcome != ExchangeResult::TimedOut) {
            if (!Command("#2 Проверить уровень сигнала:", "AT+CSQ\r", outcome, second, ended))
                return ended;
            if (second.find("OK") != std::string::npos) {
                const SignalReading signal = PowerLevel(second);
                // The limit itself still warns: 11 gives (11 + 1) * 100 / 32 = 37.5, shown as 38%.
                // A missing reading is 99 and passes. A warning returns with passed false although
                // the modem answered, and it comes before the verdict on the first answer.
                if (signal.rssi <= 11) {
                    return Show(FillIn("Низкий уровень сигнала (%d%%).\rРассылка и прием СМС может работать "
                                       "нестабильно.",
                                       {SignalPercent(signal.rssi)}),
                                kCaptionWarning, MessageIcon::Warning);
                }
                // The upper limit leaves out 99, which means the modem gave no error rate.
                if (signal.ber >= 4 && signal.ber <= 98) {
                    return Show(
                        FillIn("Плохое качество связи - большой процент ошибок (%s).\rРассылка и прием "
                               "СМС может работать нестабильно.",
                               {BerQuestionText(signal.ber)}),
                        kCaptionWarning, MessageIcon::Warning);
                }
            }
        }
        if (outcome == ExchangeResult::TimedOut)
            return Show("Тест прошел неудачно.\rВыберите другой COM-порт.", kCaptionError,
                        MessageIcon::Error);
        const bool firstOk = first.find("OK") != std::string::npos;
        const bool secondOk = second.find("OK") != std::string::npos;
        if (firstOk && secondOk)
            return Show(kConnectionTestPassed, kCaptionInformation, MessageIcon::Information, true);
        // The "c" of "завершен c ошибкой" is the Latin letter.
        if (firstOk)
            return Show("Тест завершен c ошибкой:\r" + second, kCaptionError, MessageIcon::Error);
        // Reached when the first answer held no "OK", whatever the second one said, so the first
        // is the one quoted.
        return Show("Тест завершен c ошибкой:\r" + first, kCaptionError, MessageIcon::Error);
    }

    Operator& m_operator;
    const std::function<void(const std::string&)>& m_logBox;
    ModemChannel m_channel;
};

} // namespace

// The test object lives only for this call, which is why it can hold `logBox` by reference.
ConnectionTestResult RunConnectionTest(const std::string& portName, Operator& op,
                                       const std::function<void(const std::string&)>& logBox,
                                       const ChannelProfile& profile, Clock& clock) {
    return ConnectionTest(op, logBox, profile, clock).Run(portName);
}

} // namespace vexlor
