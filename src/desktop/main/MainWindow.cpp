#include "desktop/main/MainWindow.h"

#include "base/Version.h"
#include "desktop/about/AboutDialog.h"
#include "desktop/app/Application.h"
#include "desktop/lists/ListManagerDialog.h"
#include "desktop/lists/ListPickerDialog.h"
#include "desktop/main/GridModel.h"
#include "desktop/main/NumberGridView.h"
#include "desktop/resources/ToolIcons.h"
#include "lists/ListFile.h"
#include "lists/ListStorage.h"
#include "settings/SettingsStore.h"
#include "store/StoreLocation.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

namespace vexlor::desktop {

namespace {

constexpr int kClientWidth = 656;
constexpr int kClientHeight = 378;
constexpr int kTextBoxWidth = 240;
constexpr int kStatusPanelWidth = 200;
constexpr int kNumberColumnWidth = 100;

// The window's own memory (geometry), kept apart from the program's settings values.
QSettings WindowMemory() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "SMS Vexlor", "SMS Vexlor windows");
}

// Runs `action` when the scope ends, also when an exception leaves it.
template <typename Action> class Finally {
public:
    explicit Finally(Action action) : m_action(std::move(action)) {}
    ~Finally() { m_action(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    Action m_action;
};

QString ListFileFilter() {
    return QString::fromUtf8("Файлы CSV (*.csv);;Все файлы (*.*)");
}

} // namespace

MainWindow::MainWindow(Operator& op, QWidget* parent) : QMainWindow(parent), m_op(op) {
    setObjectName("formMain");
    // Settings first: everything else may use them.
    m_settings = ReadSettings();
    setWindowTitle(QString::fromStdString(MainWindowCaption(GetAppVersion(), BuildRevision)));

    m_model = new GridModel(m_editor.grid, this);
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

    // The store: the program's start-up has checked, made and upgraded it (OpenStoreOrRefuse).
    m_db = std::make_unique<Database>(OpenStore());

    // The dialogs the commands open; the program's start-up hands in the windows it created once.
    picker = [this](PickerMode mode, const std::vector<std::string>& names, const std::string& current) {
        ListPickerDialog dialog(m_op, this);
        return dialog.Pick(mode, names, current);
    };
    manageLists = [this](const std::string& current) {
        ListManagerDialog dialog(*m_db, m_op, this);
        return dialog.Run(current);
    };
    showAbout = [this] {
        AboutDialog dialog(this);
        dialog.exec();
    };
    chooseFile = [this](bool save) {
        QFileDialog dialog(this);
        dialog.setObjectName(save ? "ExportList" : "ImportList");
        dialog.setNameFilter(ListFileFilter());
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Neither dialog insists that the file exists; the save dialog asks before replacing one.
        dialog.setFileMode(QFileDialog::AnyFile);
        if (save)
            dialog.setDefaultSuffix("csv");
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    openDocument = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    auto memory = WindowMemory();
    if (!restoreGeometry(memory.value(GeometryKey()).toByteArray())) {
        resize(kClientWidth, kClientHeight);
        if (const QScreen* screen = this->screen(); screen != nullptr)
            move(screen->availableGeometry().center() - rect().center());
    }
    UpdateCommandState();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::AddCommand(const QString& name, const QString& text, const QString& icon,
                                void (MainWindow::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setToolTip(text);
    action->setStatusTip(text);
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
        {"btnNew", "Новый список", "mnuNew", "Новый", "new", &MainWindow::NewListCommand},
        {"btnLoad", "Загрузить список из БД", "mnuLoad", "Загрузить...", "load",
         &MainWindow::LoadListCommand},
        {"btnSave", "Сохранить список в БД", "mnuSave", "Сохранить...", "save", &MainWindow::SaveListCommand},
        {"btnImport", "Импортировать список номеров", "mnuImport", "Импорт...", "import",
         &MainWindow::ImportCommand},
        {"btnExport", "Экспортировать список номеров", "mnuExport", "Экспорт...", "export",
         &MainWindow::ExportCommand},
        {"btnClearAll", "Очистить список номеров и текст СМС", "mnuClear", "Очистить", "clear",
         &MainWindow::ClearCommand},
        {"btnAddRow", "Добавить строку", "mnuAddRow", "Добавить строку", "addRow",
         &MainWindow::AddRowCommand},
        {"btnDelRow", "Удалить строку", "mnuDelRow", "Удалить строку", "delRow", &MainWindow::DelRowCommand},
        {"btnAddCol", "Добавить столбец", "mnuAddCol", "Добавить столбец", "addCol",
         &MainWindow::AddColCommand},
        {"btnDelCol", "Удалить столбец", "mnuDelCol", "Удалить столбец", "delCol",
         &MainWindow::DelColCommand},
        {"btnCheckErrors", "Проверить список номеров на ошибки", "mnuCheck", "Проверить на ошибки", "check",
         &MainWindow::CheckCommand},
        {"btnStart", "Запустить рассылку СМС", "mnuStart", "Запуск рассылки...", "start",
         &MainWindow::StartCommand},
        {"btnNumberLog", "Открыть журнал отправки СМС", "mnuNumberLog", "Открыть журнал отправки СМС...",
         "sendLog", &MainWindow::ShowSendLog},
        {"btnReceiveOn", "Включить прием СМС", "mnuReceiveOn", "Включить", "receiveOn",
         &MainWindow::StartReception},
        {"btnReceiveOff", "Выключить прием СМС", "mnuReceiveOff", "Выключить", "receiveOff",
         &MainWindow::StopReception},
        {"btnReadSMSLog", "Открыть журнал принятых СМС", "mnuReadSMSLog", "Открыть журнал принятых СМС...",
         "receivedLog", &MainWindow::ShowReceivedLog},
    };
    for (const auto& twin : twins) {
        AddCommand(twin.button, QString::fromUtf8(twin.hint), twin.icon, twin.slot);
        AddCommand(twin.menuItem, QString::fromUtf8(twin.caption), twin.icon, twin.slot);
    }
    AddCommand("mnuSelectGSM", QString::fromUtf8("Выбрать GSM-шлюз..."), {}, &MainWindow::ShowModemWindow);
    AddCommand("mnuManageList", QString::fromUtf8("Управление списками..."), {},
               &MainWindow::ManageListsCommand);
    AddCommand("mnuExit", QString::fromUtf8("Выход"), {}, nullptr);
    connect(Command("mnuExit"), &QAction::triggered, this, &QWidget::close);
    AddCommand("mnuPopupTune", QString::fromUtf8("Параметры уведомления..."), {},
               &MainWindow::ShowNotifySettings);
    AddCommand("mnuHelp", QString::fromUtf8("Справка"), {}, &MainWindow::HelpCommand);
    AddCommand("mnuAbout", QString::fromUtf8("О программе..."), {}, &MainWindow::AboutCommand);
}

void MainWindow::BuildMenus() {
    const auto addMenu = [this](const char* name, const char* title, const std::vector<const char*>& items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        menu->setObjectName(name);
        for (const char* item : items) {
            if (item == nullptr)
                menu->addSeparator();
            else
                menu->addAction(Command(item));
        }
    };
    addMenu("mnuSystem", "Система",
            {"mnuSelectGSM", "mnuManageList", nullptr, "mnuStart", "mnuNumberLog", nullptr, "mnuExit"});
    addMenu("mnuReception", "Прием СМС", {"mnuReceiveOn", "mnuReceiveOff", "mnuReadSMSLog", "mnuPopupTune"});
    addMenu("mnuNumberList", "Список номеров",
            {"mnuNew", "mnuLoad", "mnuSave", nullptr, "mnuImport", "mnuExport", nullptr, "mnuClear",
             "mnuAddRow", "mnuDelRow", "mnuAddCol", "mnuDelCol", nullptr, "mnuCheck"});
    addMenu("mnuHelpMenu", "Справка", {"mnuHelp", "mnuAbout"});
}

void MainWindow::BuildToolBar() {
    m_toolBar = addToolBar(QString::fromUtf8("Панель инструментов"));
    m_toolBar->setObjectName("toolBar");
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
            QWidget* button = m_toolBar->widgetForAction(action);
            button->setObjectName(name);
            button->setAccessibleName(action->toolTip());
        }
    }
}

void MainWindow::BuildLayout() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("splitter");
    m_splitter->setChildrenCollapsible(false);

    auto* left = new QWidget(m_splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 0, 4);
    leftLayout->setSpacing(2);
    auto* gridCaption = new QLabel(QString::fromUtf8("Список номеров:"), left);
    gridCaption->setObjectName("labGrid");
    m_grid = new NumberGridView(m_model, left);
    m_grid->setObjectName("grid");
    m_grid->setAccessibleName(gridCaption->text());
    gridCaption->setBuddy(m_grid);
    leftLayout->addWidget(gridCaption);
    leftLayout->addWidget(m_grid, 1);

    auto* right = new QWidget(m_splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 4, 4);
    rightLayout->setSpacing(2);
    auto* textCaption = new QLabel(QString::fromUtf8("Текст сообщения:"), right);
    textCaption->setObjectName("labTextSMS");
    m_text = new QPlainTextEdit(right);
    m_text->setObjectName("memoTextSMS");
    m_text->setAccessibleName(textCaption->text());
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    textCaption->setBuddy(m_text);
    rightLayout->addWidget(textCaption);
    rightLayout->addWidget(m_text, 1);
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { m_editor.text = m_text->toPlainText().toStdString(); });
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

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // shows the list name
    m_status->setObjectName("statusPanel");
    m_status->setMinimumWidth(kStatusPanelWidth);
    statusBar()->setObjectName("StatusBar");
    statusBar()->addWidget(m_status);
}

QMenu* MainWindow::BuildTextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("popupTextSMS");
    QMenu* insert = menu->addMenu(QString::fromUtf8("Вставить данные из таблицы"));
    insert->setObjectName("pmnuInsertData");
    insert->menuAction()->setObjectName("pmnuInsertData");
    const auto items = m_editor.PlaceholderMenuItems();
    for (std::size_t k = 0; k < items.size(); ++k) {
        QAction* item = insert->addAction(QString::fromStdString(items[k]));
        item->setObjectName(QString("pmnuInsertData%1").arg(k + 1));
        const QString placeholder = QString::fromUtf8("[№%1]").arg(k + 1);
        connect(item, &QAction::triggered, this,
                [this, placeholder] { m_text->insertPlainText(placeholder); });
    }
    QAction* clear = menu->addAction(QString::fromUtf8("Очистить"));
    clear->setObjectName("pmnuClearText");
    connect(clear, &QAction::triggered, this, [this] { m_text->clear(); });
    return menu;
}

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
    const QString text = QString::fromStdString(m_editor.text);
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}

void MainWindow::ShowListName() {
    m_status->setText(QString::fromStdString(m_editor.NameStatusText()));
}

void MainWindow::SetNumberColumnWidth() {
    m_grid->setColumnWidth(0, kNumberColumnWidth);
}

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

void MainWindow::AfterCommand() {
    ShowText();
    ShowListName();
    UpdateCommandState();
}

void MainWindow::NewListCommand() {
    Finally after([this] { AfterCommand(); });
    NewList(m_editor);
    RefreshGrid(false);
}

void MainWindow::LoadListCommand() {
    Finally after([this] {
        RefreshGrid(true);
        AfterCommand();
    });
    m_grid->setUpdatesEnabled(false);
    Finally redraw([this] { m_grid->setUpdatesEnabled(true); });
    LoadList(*m_db, m_editor, picker);
}

void MainWindow::SaveListCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    SaveList(*m_db, m_editor, m_op, picker);
}

void MainWindow::ImportCommand() {
    const QString file = chooseFile(false);
    if (file.isEmpty())
        return;
    Finally after([this] {
        RefreshGrid(false);
        AfterCommand();
    });
    m_grid->setUpdatesEnabled(false);
    Finally redraw([this] { m_grid->setUpdatesEnabled(true); });
    try {
        ImportListFile(file.toStdString(), m_editor);
    } catch (const ListFileError& refused) {
        // A file the import refuses changes nothing; the reason is one line for the operator.
        m_op.ShowMessage(refused.what(), kCaptionError, MessageIcon::Error);
    }
}

void MainWindow::ExportCommand() {
    if (m_editor.grid.IsBlank())
        return;
    m_grid->CommitPendingEdit();
    const QString file = chooseFile(true);
    if (file.isEmpty())
        return;
    ExportListFile(m_editor.grid, file.toStdString());
}

void MainWindow::ClearCommand() {
    Finally after([this] { AfterCommand(); });
    m_editor.ClearList();
    RefreshGrid(false);
}

void MainWindow::AddRowCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    m_editor.AddRow();
    RefreshGrid(true);
}

void MainWindow::DelRowCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    const QModelIndex current = m_grid->currentIndex();
    m_editor.DeleteRow(current.isValid() ? current.row() + 1 : 1);
    RefreshGrid(false);
}

void MainWindow::AddColCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    m_editor.AddColumn();
    RefreshGrid(true);
}

void MainWindow::DelColCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    const QModelIndex current = m_grid->currentIndex();
    m_editor.DeleteColumn(current.isValid() ? current.column() + 1 : NumberGrid::kNumberColumn, m_op);
    RefreshGrid(false);
}

void MainWindow::CheckCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    m_editor.CheckCommand(m_op);
}

void MainWindow::StartCommand() {
    Finally after([this] { AfterCommand(); });
    m_grid->CommitPendingEdit();
    if (const auto request = PrepareMailing(*m_db, m_editor, m_op))
        ShowMailing(*request);
}

void MainWindow::ManageListsCommand() {
    Finally after([this] { AfterCommand(); });
    const bool deletedCurrent = manageLists ? manageLists(m_editor.currentName) : false;
    if (deletedCurrent)
        NewListCommand();
    m_editor.catalogue = ReadListNames(*m_db);
}

QString MainWindow::HelpFile() {
    const QString name = QString::fromUtf8("Help SMS Vexlor.html");
    const QString beside = QCoreApplication::applicationDirPath() + "/" + name;
    // An installed program keeps its manual under share/smsvexlor.
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/smsvexlor/" + name;
    return QFile::exists(beside) || !QFile::exists(installed) ? beside
                                                              : QFileInfo(installed).canonicalFilePath();
}

void MainWindow::HelpCommand() {
    const QString file = HelpFile();
    std::string reason;
    if (!QFileInfo::exists(file))
        reason = std::strerror(ENOENT);
    else if (!openDocument || !openDocument(file))
        reason = "Нет программы для открытия файла " + file.toStdString();
    if (!reason.empty())
        m_op.ShowMessage("Ошибка запуска файла Справки!\r" + reason + ".", kCaptionError, MessageIcon::Error);
}

void MainWindow::AboutCommand() {
    if (showAbout)
        showAbout();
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

void MainWindow::ShowNotifySettings() {
    if (hooks.showNotifySettings)
        hooks.showNotifySettings();
}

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

void MainWindow::closeEvent(QCloseEvent* event) {
    // Reception lets go of the port before the settings are written.
    if (hooks.shutdownReception)
        hooks.shutdownReception();
    else
        StopReception();
    WriteSettings(m_settings);
    auto memory = WindowMemory();
    memory.setValue(GeometryKey(), saveGeometry());
    event->accept();
}

} // namespace vexlor::desktop
