#include "journals/DeliveryStatus.h"

#include "base/FillIn.h"
#include "journals/SendJournal.h"

namespace vexlor {
namespace {

struct ClassInfo {
    const char* displayFormat; // %d stands for the status value
    const char* csvFormat;
    std::uint32_t colour;
};

ClassInfo InfoOf(DeliveryClass deliveryClass) {
    switch (deliveryClass) {
    case DeliveryClass::NoReport:
        return {"Отчет не получен", "Отчет не получен", 0xFFFFFF};
    case DeliveryClass::Delivered:
        return {"Доставлено", "Доставлено", 0x9BFF9B};
    case DeliveryClass::TemporaryError:
        return {"Временная ошибка (%d)", "Временная ошибка", 0xFFFFAA};
    case DeliveryClass::Failed:
        return {"Не доставлено (%d)", "Не доставлено", 0xFFAAAA};
    case DeliveryClass::Unknown:
        break;
    }
    // Reached by Unknown through the break, and by a value outside the enumeration.
    return {"Неизвестный код %d", "Неизвестный код %d", 0xFFFFFF};
}

std::string Expand(const char* format, std::optional<int> statusSC) {
    // The 0 stands in for a missing status, whose formats in InfoOf have no %d, so it is not
    // shown.
    return FillIn(format, {statusSC.value_or(0)});
}

} // namespace

DeliveryClass ClassifyStatus(std::optional<int> statusSC) {
    if (!statusSC)
        return DeliveryClass::NoReport;
    const int value = *statusSC;
    // The ranges meet without gaps: 31 is delivered, 32 and 63 are temporary, 64 is failed; 128
    // and negative values end as Unknown.
    if (value >= 0 && value <= 31)
        return DeliveryClass::Delivered;
    if (value >= 32 && value <= 63)
        return DeliveryClass::TemporaryError;
    if (value >= 64 && value <= 127)
        return DeliveryClass::Failed;
    return DeliveryClass::Unknown;
}

bool IsPendingRecord(bool sendResultOK, std::optional<int> statusSC) {
    const DeliveryClass deliveryClass = ClassifyStatus(statusSC);
    return sendResultOK &&
           (deliveryClass == DeliveryClass::NoReport || deliveryClass == DeliveryClass::TemporaryError);
}

std::string StatusDisplayText(std::optional<int> statusSC) {
    return Expand(InfoOf(ClassifyStatus(statusSC)).displayFormat, statusSC);
}

std::string StatusCsvText(std::optional<int> statusSC) {
    return Expand(InfoOf(ClassifyStatus(statusSC)).csvFormat, statusSC);
}

std::string SendResultText(bool sendResultOK, int mr) {
    if (sendResultOK)
        return "Успех";
    if (mr == kStopListedMR)
        return "В стоп-листе";
    return mr == kUnknownResultMR ? "Результат неизвестен" : "Ошибка";
}

std::uint32_t StatusRowColour(std::optional<int> statusSC) {
    return InfoOf(ClassifyStatus(statusSC)).colour;
}

} // namespace vexlor
