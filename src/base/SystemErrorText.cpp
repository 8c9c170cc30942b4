/*
 * Turns errno values and the exceptions that carry them into text for the user. A fixed table is
 * asked first, and codes it lacks fall through to the system's text under a private C locale, so
 * no result depends on setlocale. For an exception, the code's text is located inside what() and
 * exchanged for the table's, which keeps the operation and paths around it.
 */
#include "base/SystemErrorText.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace vexlor {

namespace {

// Null means the table has no words for the code, which sends SystemErrorText to the English text.
// EAGAIN also covers EWOULDBLOCK, which has the same value on Linux.
const char* RussianText(int code) {
    switch (code) {
    case EPERM:
        return "Операция не разрешена";
    case ENOENT:
        return "Нет такого файла или папки";
    case ESRCH:
        return "Нет такого процесса";
    case EINTR:
        return "Вызов прерван";
    case EIO:
        return "Ошибка ввода-вывода";
    case ENXIO:
        return "Нет такого устройства или адреса";
    case E2BIG:
        return "Слишком длинный список аргументов";
    case ENOEXEC:
        return "Файл не является исполняемой программой";
    case EBADF:
        return "Неверный дескриптор файла";
    case EAGAIN:
        return "Ресурс временно недоступен";
    case ENOMEM:
        return "Недостаточно памяти";
    case EACCES:
        return "Отказано в доступе";
    case EBUSY:
        return "Устройство или ресурс занято";
    case EEXIST:
        return "Файл уже существует";
    case EXDEV:
        return "Нельзя переместить файл на другую файловую систему";
    case ENODEV:
        return "Нет такого устройства";
    case ENOTDIR:
        return "Это не папка";
    case EISDIR:
        return "Это папка";
    case EINVAL:
        return "Недопустимый аргумент";
    case ENFILE:
        return "Открыто слишком много файлов в системе";
    case EMFILE:
        return "Открыто слишком много файлов";
    case ENOTTY:
        return "Устройство не является терминалом";
    case ETXTBSY:
        return "Файл программы занят";
    case EFBIG:
        return "Файл слишком велик";
    case ENOSPC:
        return "Нет места на диске";
    case EROFS:
        return "Файловая система доступна только для чтения";
    case EMLINK:
        return "Слишком много ссылок";
    case EPIPE:
        return "Канал закрыт";
    case ENAMETOOLONG:
        return "Слишком длинное имя файла";
    case ENOTEMPTY:
        return "Папка не пуста";
    case ELOOP:
        return "Слишком много уровней символических ссылок";
    case ETIMEDOUT:
        return "Время ожидания истекло";
    case EDQUOT:
        return "Превышена дисковая квота";
    case ENOMEDIUM:
        return "Нет носителя";
    default:
        return nullptr;
    }
}

// The C locale, made once: strerror_l under it gives the system's English text whatever setlocale did.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

std::string SystemErrorEnglishText(int code) {
    // newlocale can fail and give a null locale, which strerror_l must not receive; the bare
    // number is given instead.
    if (CLocale() == locale_t{})
        return "error " + std::to_string(code);
    return strerror_l(code, CLocale());
}

std::string SystemErrorText(int code) {
    if (const char* text = RussianText(code))
        return text;
    return SystemErrorEnglishText(code);
}

std::string SystemErrorMessage(const std::system_error& error) {
    const std::error_category& category = error.code().category();
    std::string what = error.what();
    // A filesystem error's own heading says nothing to the user.
    constexpr std::string_view kHeading = "filesystem error: ";
    if (what.starts_with(kHeading))
        what.erase(0, kHeading.size());
    // Codes of other categories are not errno values, so looking them up in the table would give
    // unrelated words; their message stays as it is.
    if (category != std::generic_category() && category != std::system_category())
        return what;
    const std::string shown = SystemErrorText(error.code().value());
    // The standard library ends the operation's words with the code's own text, in the locale of the
    // moment of the throw.
    const std::string own = error.code().message();
    // The last occurrence is replaced, since the words before it may contain the same text.
    // "cannot remove: Permission denied [/a]" becomes "cannot remove: Отказано в доступе [/a]". An
    // empty text would match at the end of the string, hence the check.
    if (const auto at = what.rfind(own); !own.empty() && at != std::string::npos)
        return what.substr(0, at) + shown + what.substr(at + own.size());
    // Reached when the code's text is not in the message, for instance because the locale changed
    // after the throw.
    return what + ": " + shown;
}

} // namespace vexlor
