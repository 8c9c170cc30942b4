/*
 * Fills message patterns with values and tests whether a text could have come from a pattern.
 * FillIn copies the pattern in one pass and puts in values as it meets markers; FitsPattern has
 * FixedPieces cut the pattern at those markers and looks for the pieces in order. The two scans
 * read "%" by the same rules and must change together.
 */
#include "base/FillIn.h"

#include <vector>

namespace vexlor {
namespace {

bool IsMarker(char c) {
    return c == 's' || c == 'd';
}

// The fixed pieces of the pattern between its markers ("%%" read as "%"): one more than the markers.
std::vector<std::string> FixedPieces(std::string_view pattern) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (IsMarker(pattern[i + 1])) {
                // Each marker opens a new piece, which may stay empty: "%s%d" gives three empty
                // pieces.
                pieces.emplace_back();
                ++i;
                continue;
            }
            // Skipping the first "%" lets the second be added as text, so "%%s" reads as the text
            // "%s", not as a marker.
            if (pattern[i + 1] == '%')
                ++i;
        }
        pieces.back() += pattern[i];
    }
    return pieces;
}

} // namespace

std::string FillIn(std::string_view pattern, std::initializer_list<FillInValue> values) {
    std::string text;
    text.reserve(pattern.size());
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char marker = pattern[i + 1];
            if (IsMarker(marker)) {
                if (next != values.end())
                    text += (next++)->Text();
                else
                    text.append(pattern.substr(i, 2));
                ++i;
                continue;
            }
            if (marker == '%')
                ++i;
        }
        text += pattern[i];
    }
    return text;
}

bool FitsPattern(std::string_view text, std::string_view pattern) {
    const std::vector<std::string> pieces = FixedPieces(pattern);
    const std::string& first = pieces.front();
    if (pieces.size() == 1)
        return text == first;
    const std::string& last = pieces.back();
    // The length test keeps the two ends from sharing characters: "aba" starts with "ab" and ends
    // with "ba", yet does not fit "ab%sba".
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last))
        return false;
    // The middle pieces, each at its first place after the one before: the earliest places leave the
    // most room for the rest.
    std::size_t from = first.size();
    const std::size_t end = text.size() - last.size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        // Cutting at `end` keeps a middle piece out of the last one. For "a%sb%sc" and "axbyc",
        // `end` is 4, "b" is found at 2 and the next search starts at 3.
        const std::size_t at = text.substr(0, end).find(pieces[i], from);
        if (at == std::string_view::npos)
            return false;
        from = at + pieces[i].size();
    }
    return true;
}

} // namespace vexlor
