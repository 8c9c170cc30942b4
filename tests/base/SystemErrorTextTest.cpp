/*
 * Checks how system error codes become text for the user. A table pairs common errno values with
 * their Russian wording, and separate tests cover codes that have none. The rest build exceptions
 * and check that the translated message keeps the operation and file names while only the system's
 * own words are replaced.
 */
#include "base/SystemErrorText.h"

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <ios>

namespace vexlor {
namespace {

struct RussianCase {
    int code;
    const char* text;
};

// GoogleTest finds this by argument type and uses it to name a case; otherwise it would print the
// struct as raw bytes.
void PrintTo(const RussianCase& c, std::ostream* out) {
    *out << "errno " << c.code;
}

class SystemErrorTextTest : public ::testing::TestWithParam<RussianCase> {};

TEST_P(SystemErrorTextTest, IsInTheUsersWords) {
    EXPECT_EQ(SystemErrorText(GetParam().code), GetParam().text);
}

// The errors a user meets with files, folders, disks and serial ports.
INSTANTIATE_TEST_SUITE_P(
    Common, SystemErrorTextTest,
    ::testing::Values(
        RussianCase{ENOENT, "Нет такого файла или папки"}, RussianCase{EACCES, "Отказано в доступе"},
        RussianCase{EPERM, "Операция не разрешена"}, RussianCase{EBUSY, "Устройство или ресурс занято"},
        RussianCase{ENOSPC, "Нет места на диске"},
        RussianCase{EROFS, "Файловая система доступна только для чтения"},
        RussianCase{EEXIST, "Файл уже существует"}, RussianCase{EISDIR, "Это папка"},
        RussianCase{ENOTDIR, "Это не папка"}, RussianCase{EIO, "Ошибка ввода-вывода"},
        RussianCase{ENODEV, "Нет такого устройства"}, RussianCase{ENXIO, "Нет такого устройства или адреса"},
        RussianCase{EAGAIN, "Ресурс временно недоступен"}, RussianCase{ETIMEDOUT, "Время ожидания истекло"},
        RussianCase{EMFILE, "Открыто слишком много файлов"}, RussianCase{EDQUOT, "Превышена дисковая квота"},
        RussianCase{ELOOP, "Слишком много уровней символических ссылок"},
        RussianCase{ENAMETOOLONG, "Слишком длинное имя файла"}));

// A code without words of the program's own keeps the system's English text, whatever the locale.
TEST(SystemErrorFallback, IsTheEnglishTextOfTheCLocale) {
    // Takes the locale from the environment, which could translate the system's texts, so the
    // English expected below must not depend on it. The locale belongs to the whole process, hence
    // the return to "C" at the end.
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(SystemErrorText(EDOM), "Numerical argument out of domain");
    EXPECT_EQ(SystemErrorText(123456), "Unknown error 123456");
    EXPECT_EQ(SystemErrorEnglishText(ENOENT), "No such file or directory");
    std::setlocale(LC_ALL, "C");
}

TEST(SystemErrorMessage, KeepsTheOperationAndShowsTheCodeInRussian) {
    const std::system_error error(ENOSPC, std::generic_category(), "write /tmp/list.txt");
    EXPECT_EQ(SystemErrorMessage(error), "write /tmp/list.txt: Нет места на диске");
}

TEST(SystemErrorMessage, KeepsTheFileNamesOfAFilesystemError) {
    // The library's own what() may put a prefix before the operation, so the checks below require
    // the message to start with "create file" itself, with the path still in brackets and no
    // English text left over.
    const std::filesystem::filesystem_error error("create file", "/data/Местная база",
                                                  std::error_code(EACCES, std::generic_category()));
    const std::string shown = SystemErrorMessage(error);
    EXPECT_EQ(shown.rfind("create file", 0), 0u) << shown;
    EXPECT_NE(shown.find("Отказано в доступе"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[/data/Местная база]"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Permission denied"), std::string::npos) << shown;
}

TEST(SystemErrorMessage, LeavesOtherCategoriesAlone) {
    // An input stream's failure has no system code behind it.
    const std::system_error error(std::make_error_code(std::io_errc::stream), "read the list");
    // io_errc::stream has the value 1, which as an errno would be EPERM. Looking only at the
    // number would wrongly report a forbidden operation, so the category has to decide.
    EXPECT_EQ(SystemErrorMessage(error), error.what());
}

} // namespace
} // namespace vexlor
