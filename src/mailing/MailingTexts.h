#pragma once

#include "base/Operator.h"

// The program lines and operator texts of a mailing run.
namespace vexlor {

inline constexpr const char* kListInUseText =
    "Список \"%s\" нельзя использовать, т.к. по нему идет рассылка.";
inline constexpr const char* kNoTemplateText = "Не указан текст СМС.";
// Short enough for the mailing window's stage line in a large font.
inline constexpr const char* kAwaitingCopiesText = "Сервер базы данных перезапущен: ожидание копий (до %s с)";
inline constexpr const char* kEmptyListText = "Список не содержит номеров.";
inline constexpr const char* kRestartQuestion = "Список полностью обработан. Начать рассылку заново?";
inline constexpr const char* kContinueQuestion =
    "Список обработан не полностью. Продолжить рассылку (Да),\rначать заново (Нет) или отменить действие "
    "(Отмена)?";
// Its buttons say what they do: a bare "Нет" there sends to every number of the list again.
inline constexpr const char* kContinueButton = "Продолжить";
inline constexpr const char* kRestartButton = "Начать заново";
inline constexpr const char* kCancelButton = "Отмена";

// A list processed in part: Yes goes on with the numbers left, No starts from the first, Cancel does
// nothing (preselected).
inline Question ContinueOrRestartQuestion() {
    return {kContinueQuestion, kCaptionQuestion,      QuestionButtons::YesNoCancel,
            Answer::Cancel,    MessageIcon::Question, {kContinueButton, kRestartButton, kCancelButton}};
}

inline constexpr const char* kRunBeginLine = "====== Начало рассылки ======";
inline constexpr const char* kParametersLine =
    "Параметры: пауза между СМС %d сек; запросить отчет о доставке \"%s\"; ждать отчеты %d мин.";
inline constexpr const char* kNumberLinePrefix = "Номер: ";
inline constexpr const char* kNextNumberLine = "-- next number or stop --";
inline constexpr const char* kAllSentLine = "- Все СМС разосланы -";
inline constexpr const char* kWaitReportsLine = "- Ожидать отчеты о доставке SMS -";
inline constexpr const char* kRunEndLine = "====== Конец рассылки ======";
inline constexpr const char* kCurrentNumberLabel = "Текущий номер:";

inline constexpr const char* kImeiLostLine = "I can't extract IMEI: \"%s\"";
inline constexpr const char* kImeiLostText = "Не могу получить IMEI. Рассылка остановлена.";
inline constexpr const char* kParseErrorLine = "Read SMS parse error: %d";

// A serial device that went away during the run (a USB modem pulled out).
inline constexpr const char* kDeviceLostLine = "Устройство модема пропало (%s). Рассылка остановлена.";
inline constexpr const char* kDeviceLostText = "Модем отключен от компьютера. Рассылка остановлена.";
// Sends whose result is unknown: a message went to the modem and no answer was recorded (the program was
// ended, the modem vanished or fell silent, a database write was refused). %s: the numbers, ", " apart.
inline constexpr const char* kResendUnknownQuestion =
    "Результат отправки СМС на номера %s неизвестен: рассылка прервалась, пока модем их отправлял.\r"
    "Отправить им СМС еще раз?";
inline constexpr const char* kUnknownResultsText =
    "Результат отправки СМС на номера %s неизвестен: рассылка прервалась, пока модем их отправлял.\r"
    "Номера записаны в журнал отправки с результатом \"Результат неизвестен\" и считаются обработанными.";
inline constexpr const char* kUnknownResultLine = "Результат отправки неизвестен: %s";
inline constexpr const char* kResendUnknownLine =
    "Результат отправки неизвестен, СМС будет отправлено еще раз: %s";

// A text that no concatenated message can carry.
inline constexpr const char* kTooManyPartsLine =
    "Текст СМС для номера %s требует %d частей (больше 255) и не отправлен.";

// A list another run mails now (here or in another copy): this modem may join that mailing.
inline constexpr const char* kJoinQuestion =
    "Список \"%s\" уже рассылается. Присоединить этот модем к рассылке?";
inline constexpr const char* kJoinedLine = "Модем присоединен к рассылке списка, начатой %s.";
inline constexpr const char* kNotOpenedLine =
    "Рассылка, к которой присоединялся модем, закончилась до начала отправки.";

} // namespace vexlor
