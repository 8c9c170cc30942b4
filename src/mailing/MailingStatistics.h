#pragma once

#include <string>

namespace vexlor {

// The four figures of the mailing window's statistics group.
struct MailingStatistics {
    int total = 0;     // "Всего номеров:" numbers in the list
    int processed = 0; // "Обработано:" handled, sent or not (earlier runs included)
    int sent = 0;      // "Успешно отправлено:" sent completely (earlier runs included)
    int reports = 0; // "Получено отчетов о доставке:" numbers of this run whose reports are all in
    int inDoubt = 0; // numbers the journal records with an unknown result (counted in processed, not in
                     // sent; earlier runs included)
    int stopListed = 0; // "Пропущено (стоп-лист):" numbers this run skipped (counted in processed)
    bool operator==(const MailingStatistics&) const = default;
};

// The share of `count` in `total` in percent, to the nearest integer with halves to the even neighbour;
// 0 when total is 0.
int SharePercent(int count, int total);

// "%d (%d%%)": the count and its share of total, as every statistic but the total is shown.
std::string ShareText(int count, int total);

} // namespace vexlor
