#include "desktop/main/MainWindow.h"

#include "base/SystemErrorText.h"
#include "base/Version.h"
#include "desktop/app/Application.h"
#include "desktop/app/QtText.h"
#include "desktop/app/Widgets.h"
#include "desktop/main/GridModel.h"
#include "desktop/main/ListPartsCounter.h"
#include "desktop/main/MessageSize.h"
#include "desktop/main/NumberGridView.h"
#include "desktop/resources/ToolIcons.h"
#include "lists/ListFile.h"
#include "lists/ListStorage.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <utility>

namespace vexlor::desktop {

namespace {

// The size used when no stored geometry can be restored. The splitter starts from it too: 656 -
// 240 = 416 for the list and 240 for the text.
constexpr int kClientWidth = 656;
constexpr int kClientHeight = 378;
constexpr int kTextBoxWidth = 240;
constexpr int kStatusPanelWidth = 200;
constexpr int kNumberColumnWidth = 100;
// Typing goes on for a moment before the whole list is counted again.
constexpr int kListCountDelayMs = 200;

// Runs `action` when the scope ends, also when an exception leaves it.
template <typename Action> class Finally {
public:
    explicit Finally(Action action) : m_action(std::move(action)) {}
    // A destructor is noexcept by default, so an exception leaving the action would end the
    // program.
    ~Finally() { m_action(); }
    // A copy would run the action a second time.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    Action m_action;
};

} // namespace

MainWindow::MainWindow(Operator& op, AppSettings& settings, Database& db, QSettings& windowMemory,
                       QWidget* parent)
    : QMainWindow(parent), m_op(op), m_settings(settings), m_db(db), m_windowMemory(windowMemory) {
    setObjectName("formMain");
    setWindowTitle(ToQt(MainWindowCaption(GetAppVersion(), BuildRevision)));

    m_editor.numberOptions.trunkEightIsRussian = m_settings.TrunkEightIsRussian;
    m_model = new GridModel(m_editor.grid, m_editor.numberOptions, this);
    // The order matters. Menus and the tool bar look up the actions by name, and the refreshing
    // calls further down use the grid, the text box and the status label that BuildLayout creates.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildLayout();
    // The editor starts blank with no list name.
    m_editor.ClearList();
    m_editor.currentName.clear();
    RefreshGrid(false);
    ShowText();
    ShowListName();

    // On a first start the value is missing and gives an empty byte array, which restoreGeometry
    // refuses; the window then gets its default size.
    if (!restoreGeometry(m_windowMemory.value(GeometryKey()).toByteArray())) {
        resize(kClientWidth, kClientHeight);
        CenterOnParent(*this);
    }
    UpdateCommandState();
}

MainWindow::~MainWindow() {
    // An edit still open in the grid is written into the list now: the list goes with the window's
    // members, before the widgets whose going would write it.
    m_grid->CommitPendingEdit();
}

// `name` is both the object name and the key by which Command finds the action. A null `slot`
// leaves the triggered signal to the caller, as for mnuExit and mnuTrunkEight.
QAction* MainWindow::AddCommand(const QString& name, const QString& text, const QString& icon,
                                void (MainWindow::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    // The hints show the caption without its mnemonic mark.
    const QString plain = QString(text).remove('&');
    action->setToolTip(plain);
    action->setStatusTip(plain);
    if (!icon.isEmpty())
        action->setIcon(ToolIcon(icon));
    if (slot != nullptr)
        connect(action, &QAction::triggered, this, [this, slot] {
            // A failed command ends here rather than unwinding through the toolkit's event delivery.
            try {
                (this->*slot)();
            } catch (...) {
                Application::ReportCurrentException();
            }
        });
    m_commands.insert(name, action);
    return action;
}

QAction* MainWindow::Command(const QString& name) const {
    // An unknown name gives null, and the callers here use the result unchecked. A name in the
    // menu, tool bar, shortcut or state tables must therefore match one added in BuildActions.
    return m_commands.value(name, nullptr);
}

void MainWindow::BuildActions() {
    struct Twin {
        const char* button;
        const char* hint;
        const char* menuItem;
        const char* caption;
        const char* icon;
        void (MainWindow::*slot)();
    };
    static const Twin twins[] = {
        {"btnNew", "Новый список", "mnuNew", "&Новый", "new", &MainWindow::NewListCommand},
        {"btnLoad", "Загрузить список из БД", "mnuLoad", "&Загрузить...", "load",
         &MainWindow::LoadListCommand},
        {"btnSave", "Сохранить список в БД", "mnuSave", "&Сохранить...", "save",
         &MainWindow::SaveListCommand},
        {"btnImport", "Импортировать список номеров", "mnuImport", "&Импорт...", "import",
         &MainWindow::ImportCommand},
        {"btnExport", "Экспортировать список номеров", "mnuExport", "&Экспорт...", "export",
         &MainWindow::ExportCommand},
        {"btnClearAll", "Очистить список номеров и текст СМС", "mnuClear", "&Очистить", "clear",
         &MainWindow::ClearCommand},
        {"btnAddRow", "Добавить строку", "mnuAddRow", "&Добавить строку", "addRow",
         &MainWindow::AddRowCommand},
        {"btnDelRow", "Удалить строку", "mnuDelRow", "&Удалить строку", "delRow", &MainWindow::DelRowCommand},
        {"btnAddCol", "Добавить столбец", "mnuAddCol", "Добавить с&толбец", "addCol",
         &MainWindow::AddColCommand},
        {"btnDelCol", "Удалить столбец", "mnuDelCol", "Удалить стол&бец", "delCol",
         &MainWindow::DelColCommand},
        {"btnCheckErrors", "Проверить список номеров на ошибки", "mnuCheck", "&Проверить на ошибки", "check",
         &MainWindow::CheckCommand},
        {"btnStart", "Запустить рассылку СМС", "mnuStart", "&Запуск рассылки...", "start",
         &MainWindow::StartCommand},
        {"btnNumberLog", "Открыть журнал отправки СМС", "mnuNumberLog", "&Открыть журнал отправки СМС...",
         "sendLog", &MainWindow::ShowSendLog},
        {"btnReceiveOn", "Включить прием СМС", "mnuReceiveOn", "&Включить", "receiveOn",
         &MainWindow::StartReception},
        {"btnReceiveOff", "Выключить прием СМС", "mnuReceiveOff", "В&ыключить", "receiveOff",
         &MainWindow::StopReception},
        {"btnReadSMSLog", "Открыть журнал принятых СМС", "mnuReadSMSLog", "&Открыть журнал принятых СМС...",
         "receivedLog", &MainWindow::ShowReceivedLog},
    };
    for (const auto& twin : twins) {
        AddCommand(twin.button, twin.hint, twin.icon, twin.slot);
        AddCommand(twin.menuItem, twin.caption, twin.icon, twin.slot);
    }
    AddCommand("mnuSelectGSM", "&Выбрать GSM-шлюз...", {}, &MainWindow::ShowModemWindow);
    AddCommand("mnuManageList", "&Управление списками...", {}, &MainWindow::ManageListsCommand);
    AddCommand("mnuStopList", "Стоп-&лист...", {}, &MainWindow::ShowStopList);
    AddCommand("mnuOneOffSend", "Отп&равить одно СМС...", {}, &MainWindow::ShowOneOffSend);
    AddCommand("mnuDatabase", "&База данных...", {}, &MainWindow::ShowDatabaseSettings);
    AddCommand("mnuExit", "В&ыход", {}, nullptr);
    connect(Command("mnuExit"), &QAction::triggered, this, &QWidget::close);
    AddCommand("mnuPopupTune", "&Параметры уведомления...", {}, &MainWindow::ShowNotifySettings);
    QAction* trunkEight =
        AddCommand("mnuTrunkEight", "Но&мера вида 8XXXXXXXXXX считать российскими", {}, nullptr);
    trunkEight->setCheckable(true);
    trunkEight->setChecked(m_settings.TrunkEightIsRussian);
    connect(trunkEight, &QAction::toggled, this, &MainWindow::SetTrunkEightIsRussian);
    AddCommand("mnuHelp", "&Справка", {}, &MainWindow::HelpCommand);
    AddCommand("mnuAbout", "&О программе...", {}, &MainWindow::AboutCommand);
    // The usual keys of a desktop program.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuHelp", QKeySequence(Qt::Key_F1)},           {"mnuNew", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"mnuLoad", QKeySequence(Qt::CTRL | Qt::Key_O)}, {"mnuSave", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& [name, key] : keys)
        Command(name)->setShortcut(key);
}

void MainWindow::BuildMenus() {
    const auto addMenu = [this](const char* name, const char* title, const std::vector<const char*>& items) {
        QMenu* menu = menuBar()->addMenu(title);
        menu->setObjectName(name);
        for (const char* item : items) {
            if (item == nullptr)
                menu->addSeparator();
            else
                menu->addAction(Command(item));
        }
    };
    addMenu("mnuSystem", "&Система",
            {"mnuSelectGSM", "mnuManageList", "mnuStopList", "mnuDatabase", nullptr, "mnuStart",
             "mnuOneOffSend", "mnuNumberLog", nullptr, "mnuExit"});
    addMenu("mnuReception", "&Прием СМС", {"mnuReceiveOn", "mnuReceiveOff", "mnuReadSMSLog", "mnuPopupTune"});
    addMenu("mnuNumberList", "Список &номеров",
            {"mnuNew", "mnuLoad", "mnuSave", nullptr, "mnuImport", "mnuExport", nullptr, "mnuClear",
             "mnuAddRow", "mnuDelRow", "mnuAddCol", "mnuDelCol", nullptr, "mnuCheck", nullptr,
             "mnuTrunkEight"});
    addMenu("mnuHelpMenu", "Спр&авка", {"mnuHelp", "mnuAbout"});
    // F10 opens the first menu, as on other desktops; the arrows go on from there.
    auto* menuKey = new QAction(this);
    menuKey->setObjectName("actMenuBar");
    menuKey->setShortcut(Qt::Key_F10);
    connect(menuKey, &QAction::triggered, this, [this] {
        const QList<QAction*> titles = menuBar()->actions();
        if (!titles.isEmpty())
            menuBar()->setActiveAction(titles.first());
    });
    addAction(menuKey);
}

void MainWindow::BuildToolBar() {
    m_toolBar = Named(addToolBar("Панель инструментов"), "toolBar");
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    const std::vector<std::vector<const char*>> groups = {
        {"btnNew", "btnLoad", "btnSave"},
        {"btnImport", "btnExport"},
        {"btnClearAll", "btnAddRow", "btnDelRow", "btnAddCol", "btnDelCol"},
        {"btnCheckErrors"},
        {"btnStart", "btnNumberLog"},
        {"btnReceiveOn", "btnReceiveOff", "btnReadSMSLog"},
    };
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            m_toolBar->addSeparator();
        for (const char* name : groups[g]) {
            QAction* action = Command(name);
            m_toolBar->addAction(action);
            // The tool bar creates the button when the action is added, so it can be named only
            // afterwards. It gets the same name as its action.
            Named(m_toolBar->widgetForAction(action), name, action->toolTip());
        }
    }
}

void MainWindow::BuildLayout() {
    m_splitter = Named(new QSplitter(Qt::Horizontal, this), "splitter");
    m_splitter->setChildrenCollapsible(false);

    auto* left = new QWidget(m_splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 0, 4);
    leftLayout->setSpacing(2);
    auto* gridCaption = Named(new QLabel("Список номеров:", left), "labGrid");
    m_grid = Named(new NumberGridView(m_model, left), "grid", gridCaption->text());
    gridCaption->setBuddy(m_grid);
    // Queued: the view is still closing its editor when it asks.
    connect(
        m_grid, &NumberGridView::enterPastLastRow, this,
        [this](int column) {
            AddRowAndEdit(column);
            m_rowAddedByEnter = m_editor.grid.IsBlank() ? 0 : m_editor.grid.DataRowCount();
        },
        Qt::QueuedConnection);
    leftLayout->addWidget(gridCaption);
    leftLayout->addWidget(m_grid, 1);

    auto* right = new QWidget(m_splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 4, 4);
    rightLayout->setSpacing(2);
    auto* textCaption = Named(new QLabel("Текст сообщения:", right), "labTextSMS");
    m_text = Named(new QPlainTextEdit(right), "memoTextSMS", textCaption->text());
    // A message is read as it will arrive: lines wrap at the box's width.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    textCaption->setBuddy(m_text);
    rightLayout->addWidget(textCaption);
    rightLayout->addWidget(m_text, 1);
    m_messageSize = Named(new QLabel(right), "labMessageSize");
    m_messageSize->setTextFormat(Qt::PlainText);
    m_listParts = Named(new QLabel(right), "labListParts");
    m_listParts->setTextFormat(Qt::PlainText);
    rightLayout->addWidget(m_messageSize);
    rightLayout->addWidget(m_listParts);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        m_editor.text = ToUtf8(m_text->toPlainText());
        ShowMessageSize();
        ScheduleListCount();
    });
    m_listCounter = new ListPartsCounter(this);
    connect(m_listCounter, &ListPartsCounter::counted, this, [this](int parts) {
        m_listParts->setText(QString::fromUtf8("Максимум по списку — СМС: %1").arg(parts));
        m_listParts->setAccessibleName(m_listParts->text());
    });
    m_listCountDelay = new QTimer(this);
    m_listCountDelay->setSingleShot(true);
    m_listCountDelay->setInterval(kListCountDelayMs);
    connect(m_listCountDelay, &QTimer::timeout, this, &MainWindow::StartListCount);
    const auto gridChanged = [this] {
        ShowMessageSize();
        ScheduleListCount();
    };
    connect(m_model, &QAbstractItemModel::dataChanged, this, gridChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, gridChanged);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowMessageSize(); });
    connect(m_text, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = BuildTextMenu();
        menu->exec(m_text->mapToGlobal(pos));
        menu->deleteLater();
    });

    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    right->resize(kTextBoxWidth, right->height());
    m_splitter->setSizes({kClientWidth - kTextBoxWidth, kTextBoxWidth});
    setCentralWidget(m_splitter);

    m_status = Named(new QLabel(this), "statusPanel");
    m_status->setTextFormat(Qt::PlainText); // shows the list name
    m_status->setMinimumWidth(kStatusPanelWidth);
    statusBar()->setObjectName("StatusBar");
    statusBar()->addWidget(m_status);
}

QMenu* MainWindow::BuildTextMenu() {
    auto* menu = Named(new QMenu(this), "popupTextSMS");
    QMenu* insert = Named(menu->addMenu("Вставить данные из таблицы"), "pmnuInsertData");
    insert->menuAction()->setObjectName("pmnuInsertData");
    const auto items = m_editor.PlaceholderMenuItems();
    for (std::size_t k = 0; k < items.size(); ++k) {
        QAction* item = insert->addAction(ToQt(items[k]));
        item->setObjectName(QString("pmnuInsertData%1").arg(k + 1));
        // Numbers start at 1: the first item inserts [№1], the third [№3]. The lambda holds its
        // own copy, since this variable is gone by the time the item is chosen.
        const QString placeholder = QString("[№%1]").arg(k + 1);
        connect(item, &QAction::triggered, this,
                [this, placeholder] { m_text->insertPlainText(placeholder); });
    }
    QAction* clear = menu->addAction("Очистить");
    clear->setObjectName("pmnuClearText");
    connect(clear, &QAction::triggered, this, [this] { m_text->clear(); });
    return menu;
}

// Must run after whatever makes the list blank or not blank, or changes m_receptionActive. New,
// load, import, clear, add row and add column are not switched here, so a list can be begun from
// the blank state. The two reception commands exclude each other.
void MainWindow::UpdateCommandState() {
    const bool editing = !m_editor.grid.IsBlank();
    for (const char* name : {"btnSave", "btnExport", "btnDelCol", "btnDelRow", "btnCheckErrors", "btnStart",
                             "mnuStart", "mnuSave", "mnuExport", "mnuDelRow", "mnuDelCol", "mnuCheck"})
        Command(name)->setEnabled(editing);
    for (const char* name : {"btnReceiveOn", "mnuReceiveOn"})
        Command(name)->setEnabled(!m_receptionActive);
    for (const char* name : {"btnReceiveOff", "mnuReceiveOff"})
        Command(name)->setEnabled(m_receptionActive);
}

void MainWindow::ShowText() {
    const QString text = ToQt(m_editor.text);
    // Setting the same text again would still move the cursor to the start and clear the undo
    // history, so after a command that left the text alone the box is not touched.
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}

void MainWindow::ShowMessageSize() {
    const QModelIndex current = m_grid->currentIndex();
    // Grid rows are one above model rows, so model row 2 is measured as grid row 3, and 0 is free
    // to mean that there is no row.
    const int row = current.isValid() && !m_editor.grid.IsBlank() ? current.row() + 1 : 0;
    // The blank list has no row: its text goes as written.
    const std::string message = row > 0 ? RowMessage(m_editor.grid, m_editor.text, row) : m_editor.text;
    m_messageSize->setText(ToQt(MessageSizeText(MeasureMessage(message))));
    m_messageSize->setAccessibleName(m_messageSize->text());
}

void MainWindow::ScheduleListCount() {
    m_listParts->setVisible(!m_editor.grid.IsBlank());
    if (m_editor.grid.IsBlank())
        return;
    // The waiting text replaces the old maximum once, at the first change; while a delay or a
    // count is already under way the label shows it already.
    if (!m_listCounter->IsCounting() && !m_listCountDelay->isActive()) {
        m_listParts->setText(QString::fromUtf8("Максимум по списку — СМС: …"));
        m_listParts->setAccessibleName(m_listParts->text());
    }
    // Starting a running timer begins its interval again. Changes at 0, 150 and 300 ms therefore
    // lead to one count, at about 500 ms.
    m_listCountDelay->start();
}

// The list may have become blank while the delay ran, so this is checked again. Count takes the
// grid and the text by value: the worker has its own copies and editing can go on meanwhile.
void MainWindow::StartListCount() {
    if (!m_editor.grid.IsBlank())
        m_listCounter->Count(m_editor.grid, m_editor.text);
}

void MainWindow::ShowListName() {
    m_status->setText(ToQt(m_editor.NameStatusText()));
}

void MainWindow::SetNumberColumnWidth() {
    // Wide enough for a mobile number with its plus in the grid's font.
    const int numberWidth = m_grid->fontMetrics().horizontalAdvance(QStringLiteral("+79161234567")) + 4;
    // The constant is the lower limit. A sample 90 pixels wide gives 94 and the column gets 100;
    // one of 110 gives 114, which is used.
    m_grid->setColumnWidth(0, std::max(kNumberColumnWidth, numberWidth));
}

// Reloading resets the model and loses the current cell, so its place is noted first and set again
// within the new size. If the last of ten rows was current (index 9) and is deleted, nine remain
// and index 8 becomes current. With no rows left the index is invalid and no cell is current.
void MainWindow::RefreshGrid(bool widenNumberColumn) {
    const QModelIndex current = m_grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : 0;
    m_model->Reload();
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    m_grid->setCurrentIndex(m_model->index(std::min(row, rows - 1), std::min(column, columns - 1)));
    if (widenNumberColumn)
        SetNumberColumnWidth();
    m_grid->horizontalHeader()->viewport()->update();
    m_grid->verticalHeader()->viewport()->update();
}

void MainWindow::RunListCommand(GridAfter grid, const std::function<void()>& command) {
    try {
        bool rowDropped = false;
        Finally after([this, grid, &rowDropped] {
            if (grid != GridAfter::Kept || rowDropped)
                RefreshGrid(grid == GridAfter::ReloadedWidened);
            ShowText();
            ShowListName();
            UpdateCommandState();
        });
        // What is being typed into a cell belongs to the list the command works on.
        m_grid->CommitPendingEdit();
        rowDropped = DropUntouchedRowAddedByEnter();
        command();
    } catch (const ListFileError& refused) {
        // A file the import refuses changes nothing; the reason is one line for the operator.
        m_op.ShowMessage(refused.what(), kCaptionError, MessageIcon::Error);
    } catch (...) {
        // A failed command ends here rather than unwinding through the toolkit's event delivery.
        Application::ReportCurrentException();
    }
}

bool MainWindow::DropUntouchedRowAddedByEnter() {
    const int row = std::exchange(m_rowAddedByEnter, 0);
    NumberGrid& grid = m_editor.grid;
    if (row == 0 || grid.IsBlank() || row != grid.DataRowCount() || grid.DataRowCount() < 2)
        return false;
    for (int col = NumberGrid::kNumberColumn; col < grid.ColCount(); ++col)
        if (!grid.Cell(col, row).empty())
            return false;
    grid.RemoveRow(row);
    return true;
}

ListPicker MainWindow::Picker() const {
    if (hooks.picker)
        return hooks.picker;
    // Without a hook the picker gives back no name, whatever it is offered.
    return [](PickerMode, const std::vector<std::string>&, const std::string&) {
        return std::optional<std::string>();
    };
}

// True means that the caller may replace or drop the list: it has no changes, they were saved, or
// the operator chose No. Cancel gives false, and the caller must then leave the list as it is.
bool MainWindow::SaveChangesFirst() {
    // What is being typed into a cell is an edit too.
    m_grid->CommitPendingEdit();
    if (!m_editor.IsModified())
        return true;
    switch (m_op.Ask(
        {"Сохранить изменения в списке?", kCaptionQuestion, QuestionButtons::YesNoCancel, Answer::Yes})) {
    case Answer::Yes: {
        // The usual Save: the check, the name, the lock; whatever stops it keeps the list here.
        bool saved = false;
        RunListCommand(GridAfter::Kept, [this, &saved] { saved = SaveList(m_db, m_editor, m_op, Picker()); });
        // RunListCommand does not pass exceptions on, so a save that throws leaves `saved` false
        // and the list is kept.
        return saved;
    }
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void MainWindow::NewListCommand() {
    if (!SaveChangesFirst())
        return;
    RunListCommand(GridAfter::Reloaded, [this] { NewList(m_editor); });
}

void MainWindow::LoadListCommand() {
    if (!SaveChangesFirst())
        return;
    RunListCommand(GridAfter::ReloadedWidened, [this] {
        // A big list is drawn once, when it is all there.
        m_grid->setUpdatesEnabled(false);
        // Turns drawing on again when the command ends, also when LoadList throws; otherwise the
        // grid would stay frozen.
        Finally redraw([this] { m_grid->setUpdatesEnabled(true); });
        LoadList(m_db, m_editor, Picker());
    });
}

void MainWindow::SaveListCommand() {
    RunListCommand(GridAfter::Kept, [this] { SaveList(m_db, m_editor, m_op, Picker()); });
}

// The question about unsaved changes comes before the file chooser. An empty name, from a
// cancelled chooser or a missing hook, ends the command before the editor is touched.
void MainWindow::ImportCommand() {
    if (!SaveChangesFirst())
        return;
    RunListCommand(GridAfter::Reloaded, [this] {
        const QString file = hooks.chooseFile ? hooks.chooseFile(false) : QString();
        if (file.isEmpty())
            return;
        m_grid->setUpdatesEnabled(false);
        Finally redraw([this] { m_grid->setUpdatesEnabled(true); });
        const ListImportResult result = ImportListFile(ToUtf8(file), m_editor);
        for (const std::string& message : result.messages)
            m_op.ShowMessage(message, kCaptionInformation, MessageIcon::Information);
    });
}

void MainWindow::ExportCommand() {
    RunListCommand(GridAfter::Kept, [this] {
        // The cell being typed has been committed by RunListCommand before this point, so the
        // exported file includes it.
        if (m_editor.grid.IsBlank())
            return;
        const QString file = hooks.chooseFile ? hooks.chooseFile(true) : QString();
        if (file.isEmpty())
            return;
        ExportListFile(m_editor.grid, ToUtf8(file));
    });
}

void MainWindow::SetTrunkEightIsRussian(bool on) {
    // Numbers typed, imported or saved from now on; those in the grid stay as they are until then.
    m_settings.TrunkEightIsRussian = on;
    // The model holds a reference to these options, so the next edited cell follows the new
    // setting without a reload.
    m_editor.numberOptions.trunkEightIsRussian = on;
    if (hooks.settingsChanged)
        hooks.settingsChanged();
}

// Unlike New, Load and Import, this does not ask about unsaved changes.
void MainWindow::ClearCommand() {
    RunListCommand(GridAfter::Reloaded, [this] { m_editor.ClearList(); });
}

void MainWindow::AddRowCommand() {
    AddRowAndEdit(0);
}

// `column` is a model column: the command starts at 0, while Enter past the last row passes a
// column of its own. It is limited to the last one, so 5 in a grid of three columns becomes 2. The
// grid can still be blank here if AddRow failed, and then there is no cell to open.
void MainWindow::AddRowAndEdit(int column) {
    RunListCommand(GridAfter::ReloadedWidened, [this] { m_editor.AddRow(); });
    // The new row is typed into next.
    if (!m_editor.grid.IsBlank())
        m_grid->EditCell(
            m_model->index(m_model->rowCount() - 1, std::min(column, m_model->columnCount() - 1)));
}

void MainWindow::DelRowCommand() {
    RunListCommand(GridAfter::Reloaded, [this] {
        const QModelIndex current = m_grid->currentIndex();
        // DeleteRow counts grid rows, so model row 4 is passed as 5. With no current cell the
        // first data row is taken.
        m_editor.DeleteRow(current.isValid() ? current.row() + 1 : 1);
    });
}

void MainWindow::AddColCommand() {
    RunListCommand(GridAfter::ReloadedWidened, [this] { m_editor.AddColumn(); });
}

void MainWindow::DelColCommand() {
    RunListCommand(GridAfter::Reloaded, [this] {
        // Columns are shifted by one in the same way; with no current cell the number column is
        // passed.
        const QModelIndex current = m_grid->currentIndex();
        m_editor.DeleteColumn(current.isValid() ? current.column() + 1 : NumberGrid::kNumberColumn, m_op);
    });
}

void MainWindow::CheckCommand() {
    RunListCommand(GridAfter::Kept, [this] { m_editor.CheckCommand(m_op); });
}

void MainWindow::StartCommand() {
    RunListCommand(GridAfter::Kept, [this] {
        // PrepareMailing gives no request when the mailing is not to start, and then no window
        // opens. ShowMailing runs inside the command, so what it throws is reported like any other
        // failure.
        if (const auto request = PrepareMailing(m_db, m_editor, m_op, Picker()))
            ShowMailing(*request);
    });
}

void MainWindow::ManageListsCommand() {
    // The window may have deleted the list being edited: the editor then starts a new one.
    bool deletedCurrent = false;
    RunListCommand(GridAfter::Kept, [this, &deletedCurrent] {
        deletedCurrent = hooks.manageLists && hooks.manageLists(m_editor.currentName);
        // The names are read again because lists may have been removed while the window was open.
        m_editor.catalogue = ReadListNames(m_db);
    });
    // The operator has just agreed to delete it: nothing is left to save it over.
    if (deletedCurrent)
        RunListCommand(GridAfter::Reloaded, [this] { NewList(m_editor); });
}

QString MainWindow::HelpFile() {
    const QString name = "Help SMS Vexlor.html";
    const QString beside = QCoreApplication::applicationDirPath() + "/" + name;
    // An installed program keeps its manual in its documentation folder, share/doc/smsvexlor.
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/doc/smsvexlor/" + name;
    // The file beside the program wins when it exists. For a program in /usr/bin the other choice
    // becomes /usr/share/doc/smsvexlor, with the `..` resolved. When neither exists the first path
    // is returned, and HelpCommand reports it as missing.
    return QFile::exists(beside) || !QFile::exists(installed) ? beside
                                                              : QFileInfo(installed).canonicalFilePath();
}

void MainWindow::HelpCommand() {
    const QString file = HelpFile();
    // Stays empty when the document was opened, which is how the end of the method knows that
    // there is nothing to report. A missing hook counts as having no program for the file.
    std::string reason;
    if (!QFileInfo::exists(file))
        reason = SystemErrorText(ENOENT);
    else if (!hooks.openDocument || !hooks.openDocument(file))
        reason = "Нет программы для открытия файла " + ToUtf8(file);
    if (!reason.empty())
        m_op.ShowMessage("Ошибка запуска файла Справки!\r" + reason + ".", kCaptionError, MessageIcon::Error);
}

void MainWindow::AboutCommand() {
    if (hooks.showAbout)
        hooks.showAbout();
}

void MainWindow::ShowMailing(const MailingRequest& request) {
    if (hooks.showMailing)
        hooks.showMailing(request);
}

void MainWindow::ShowSendLog() {
    if (hooks.showSendLog)
        hooks.showSendLog();
}

void MainWindow::ShowReceivedLog() {
    if (hooks.showReceivedLog)
        hooks.showReceivedLog();
}

void MainWindow::ShowModemWindow() {
    if (hooks.showModemWindow)
        hooks.showModemWindow();
}

void MainWindow::ShowOneOffSend() {
    if (hooks.showOneOffSend)
        hooks.showOneOffSend();
}

void MainWindow::ShowStopList() {
    if (hooks.showStopList)
        hooks.showStopList();
}

void MainWindow::ShowNotifySettings() {
    if (hooks.showNotifySettings)
        hooks.showNotifySettings();
}

void MainWindow::ShowDatabaseSettings() {
    if (hooks.showDatabaseSettings)
        hooks.showDatabaseSettings();
}

// The flag m_receptionActive is not set here: the buttons follow what SetReceptionActive was last
// told, so a start that did not succeed does not show as active.
void MainWindow::StartReception() {
    if (hooks.startReception)
        hooks.startReception();
    UpdateCommandState();
}

void MainWindow::StopReception() {
    if (hooks.stopReception)
        hooks.stopReception();
    UpdateCommandState();
}

void MainWindow::SetReceptionActive(bool active) {
    m_receptionActive = active;
    UpdateCommandState();
}

// An ignored event keeps the window open. Cancel or an unfinished save therefore stops the closing
// before reception is shut down or settings are written.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!SaveChangesFirst()) {
        event->ignore();
        return;
    }
    // Reception lets go of the port before the settings are written.
    if (hooks.shutdownReception)
        hooks.shutdownReception();
    else
        StopReception();
    WriteSettings(m_settings);
    // The constructor reads the geometry back under the same key at the next start.
    m_windowMemory.setValue(GeometryKey(), saveGeometry());
    // On disk now, as the settings are: the program may be ended before the memory is let go.
    m_windowMemory.sync();
    event->accept();
}

} // namespace vexlor::desktop
