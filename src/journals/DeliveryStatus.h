#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexlor {

// The classes of a delivery report's status octet (TP-ST) as the send journal keeps it in StatusSC;
// no value means no report came yet.
enum class DeliveryClass { NoReport, Delivered, TemporaryError, Failed, Unknown };

DeliveryClass ClassifyStatus(std::optional<int> statusSC);

// A record still waits for a report: accepted by the modem and with no report or a temporary error.
bool IsPendingRecord(bool sendResultOK, std::optional<int> statusSC);

// The text of the "Результат доставки" column of the journal window.
std::string StatusDisplayText(std::optional<int> statusSC);
// The same in the CSV export, which shows the code only for unknown values.
std::string StatusCsvText(std::optional<int> statusSC);
// "Успех", "Ошибка", "Результат неизвестен" for a record with the reference of an unknown result, or
// "В стоп-листе" for a number the mailing skipped.
std::string SendResultText(bool sendResultOK, int mr = 0);

// Background of a journal row as 0xRRGGBB, from the row's own status.
std::uint32_t StatusRowColour(std::optional<int> statusSC);

} // namespace vexlor
