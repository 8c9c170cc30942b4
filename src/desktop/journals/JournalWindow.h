#pragma once

#include <QString>
#include <filesystem>
#include <optional>

class QAction;
class QFontMetrics;
class QTableView;
class QToolBar;
class QWidget;

namespace vexlor {

class Operator;
struct JournalColumn;

// What the two journal windows share: their tool bar, their grid and the CSV save dialog.
namespace journal_window {

struct Tools {
    QToolBar* bar = nullptr;
    QAction* filter = nullptr;
    QAction* refresh = nullptr;
    QAction* remove = nullptr;
    QAction* saveCsv = nullptr;
    QAction* resetFilter = nullptr;
};
// The five tool buttons with their hints: "Фильтровать записи", "Обновить", "Удалить записи",
// "Сохранить в CSV-файл", "Убрать фильтрование".
Tools MakeTools(QWidget* parent);

// A read-only grid with cell lines, an indicator column, one selected cell that stays visible when the
// grid loses the focus and centred titles.
QTableView* MakeGrid(QWidget* parent);
// The column widths are given for an 8-point type whose ten digits take 60 pixels; a larger type widens
// them in proportion so that a date and the titles stay readable (never narrower than given).
double ColumnScale(const QFontMetrics& metrics);
// The widths of the columns (0 keeps the default); a reset model forgets them, so after every opening.
void ApplyColumns(QTableView* grid, const JournalColumn* columns, int count);

// Asks "Будет удалено <what>: <count>. Вы уверены, что хотите удалить?" with No preselected; gives
// whether the operator said Yes.
bool ConfirmDeletion(Operator& op, const char* what, long long count);

// The save dialog for a CSV file, starting in the data directory; no value when cancelled.
std::optional<std::filesystem::path> AskCsvFile(QWidget* parent);

QString RecordCountText(long long count);

} // namespace journal_window
} // namespace vexlor
