#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vexlor::desktop {

// The core speaks UTF-8 std::string, Qt speaks QString: every crossing goes through these two, so that
// no window guesses an encoding.
inline QString ToQt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace vexlor::desktop
