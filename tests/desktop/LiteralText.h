#pragma once

#include <QLabel>

namespace vexlor::test {

// Whether a label is laid out as its text taken literally would be. Markup taken as markup (a heading, a
// picture) takes another size, so this tells what the operator sees, whatever the label's settings.
inline bool LaidOutAsLiteralText(const QLabel& label) {
    QLabel literal(label.text());
    literal.setTextFormat(Qt::PlainText);
    literal.setFont(label.font());
    literal.setWordWrap(label.wordWrap());
    return label.sizeHint() == literal.sizeHint() &&
           (!label.wordWrap() ||
            label.heightForWidth(label.width()) == literal.heightForWidth(label.width()));
}

} // namespace vexlor::test
