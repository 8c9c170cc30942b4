/*
 * Turns a count and its total into a rounded whole percentage, and into the text that shows both.
 */
#include "mailing/MailingStatistics.h"

#include <cstdio>

namespace vexlor {

int SharePercent(int count, int total) {
    if (total <= 0)
        return 0;
    const long long scaled = static_cast<long long>(count) * 100;
    long long quotient = scaled / total;
    // Doubling the remainder compares it with one half without fractions: 1 of 8 gives 12 rest 4,
    // a tie that stays at the even 12, while 3 of 8 gives 37 rest 4 and rises to 38.
    const long long twiceRest = (scaled % total) * 2;
    if (twiceRest > total || (twiceRest == total && quotient % 2 != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

std::string ShareText(int count, int total) {
    char text[48];
    std::snprintf(text, sizeof text, "%d (%d%%)", count, SharePercent(count, total));
    return text;
}

} // namespace vexlor
