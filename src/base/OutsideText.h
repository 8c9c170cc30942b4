#pragma once

#include <string>
#include <string_view>

namespace vexlor {

// A text that came from outside (a sender, a received message, a number or name from a list) as the
// program shows it: a NUL is dropped (it would cut the text short on the screen), and the characters that
// reorder the text around them (the embeddings and overrides U+202A-U+202E, the isolates U+2066-U+2069)
// become U+FFFD, so that "moc.knab" cannot pass for "bank.com" and the operator sees that something was
// there. Everything else, invalid UTF-8 included, stays as it is.
std::string OutsideTextForDisplay(std::string_view text);

// The same text as one line on a terminal: besides the above, every control character (tab, line breaks,
// ESC, which would start a terminal's escape sequence, DEL) becomes a space and the C1 controls
// U+0080-U+009F become U+FFFD, so that a stranger's message cannot move the cursor, retitle the window or
// break the table it is printed in.
std::string OutsideTextForTerminal(std::string_view text);

} // namespace vexlor
