#pragma once

#include "lists/NumberGrid.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

namespace vexlor::desktop {

// How big one message is as a mailing sends it: its characters (code points) and the SMS it takes, with
// the coding and the split of the mailing itself. An empty text takes none.
struct MessageSize {
    std::size_t characters = 0;
    int parts = 0;
    bool operator==(const MessageSize&) const = default;
};
MessageSize MeasureMessage(const std::string& text);

// The text data row `row` (1-based) is sent: the template with that row's user columns put in.
std::string RowMessage(const NumberGrid& grid, const std::string& tmpl, int row);

// The most SMS any row of the grid takes; nothing when `cancel` was set before the end.
std::optional<int> MostPartsOfList(const NumberGrid& grid, const std::string& tmpl,
                                   const std::atomic<bool>& cancel);

// "Символов: 134 · СМС: 2".
std::string MessageSizeText(const MessageSize& size);

} // namespace vexlor::desktop
