/*
 * Sizes a message for display: a row's cells are put into the template, the result is counted and
 * split by the mailing's planner, and a list's figure is the largest split among its rows. No
 * state is kept between calls.
 */
#include "desktop/main/MessageSize.h"

#include "base/Utf8.h"
#include "mailing/TemplateExpansion.h"
#include "pdu/SubmitBuilder.h"

#include <algorithm>
#include <vector>

namespace vexlor::desktop {

MessageSize MeasureMessage(const std::string& text) {
    MessageSize size;
    // No step here: NextCodePoint moves pos past a whole code point, so a two-byte Cyrillic letter
    // counts once.
    for (std::size_t pos = 0; pos < text.size();) {
        NextCodePoint(text, pos);
        ++size.characters;
    }
    if (text.empty())
        return size;
    // The mailing's own plan, so that the figure is what a run will send; the number and the reference
    // do not change the split.
    size.parts =
        PlanOutgoingMessage("0", text, false, [](std::uint16_t) { return std::uint16_t{0}; }).partCount;
    return size;
}

std::string RowMessage(const NumberGrid& grid, const std::string& tmpl, int row) {
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(grid.UserColumnCount()));
    // Order matters: values[0] is the cell of kFirstUserColumn.
    for (int col = NumberGrid::kFirstUserColumn; col < grid.ColCount(); ++col)
        values.push_back(grid.Cell(col, row));
    return ExpandTemplate(tmpl, values);
}

std::optional<int> MostPartsOfList(const NumberGrid& grid, const std::string& tmpl,
                                   const std::atomic<bool>& cancel) {
    // Stays 0 for a grid without data rows; rows of 1, 3 and 2 parts give 3.
    int most = 0;
    for (int row = 1; row <= grid.DataRowCount(); ++row) {
        // Read before each row, so cancelling waits for one row at most.
        if (cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        most = std::max(most, MeasureMessage(RowMessage(grid, tmpl, row)).parts);
    }
    return most;
}

std::string MessageSizeText(const MessageSize& size) {
    return "Символов: " + std::to_string(size.characters) + " · СМС: " + std::to_string(size.parts);
}

} // namespace vexlor::desktop
