#pragma once

#include "base/Operator.h"
#include "base/Settings.h"
#include "lists/ListCommands.h"
#include "lists/ListEditor.h"
#include "store/Database.h"

#include <QMainWindow>
#include <QMap>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSettings;
class QSplitter;
class QTimer;
class QToolBar;

namespace vexlor::desktop {

class GridModel;
class ListPartsCounter;
class NumberGridView;

// The main window: the number list editor (grid and message text), the list commands, the menus and
// the toolbar of the whole program. It is given the program's settings, store and window memory (the
// program's start-up owns them); creating it puts the editor into its blank state and restores the
// window's geometry; closing it stops reception and then writes the settings and the geometry.
// objectName "formMain", by which the tests and the accessibility check find it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Operator& op, AppSettings& settings, Database& db, QSettings& windowMemory,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where the other windows attach: the program's start-up fills them with the real dialogs and
    // windows, tests with their own. A hook left empty opens nothing: a picker or file chooser counts as
    // cancelled, the manual as having no program to open it.
    struct Hooks {
        // The list commands' dialogs: the list picker; the file chooser of import (save false) and export
        // (save true), giving the file or nothing; the list management window, given the current name,
        // giving whether it deleted that list; the about box; the program that opens the manual, giving
        // whether it could.
        ListPicker picker;
        std::function<QString(bool save)> chooseFile;
        std::function<bool(const std::string& currentName)> manageLists;
        std::function<void()> showAbout;
        std::function<bool(const QString& file)> openDocument;

        // The windows of the mailing, the journals, the modem selection and the notification settings.
        std::function<void(const MailingRequest&)> showMailing;
        std::function<void()> showSendLog;
        std::function<void()> showOneOffSend;
        std::function<void()> showReceivedLog;
        std::function<void()> showModemWindow;
        std::function<void()> showNotifySettings;
        std::function<void()> showDatabaseSettings;
        std::function<void()> showStopList; // "Стоп-лист..." of the menu Система
        // The reception switches.
        std::function<void()> startReception;
        std::function<void()> stopReception;
        // Closing: reception switched off, waiting (the interface alive) for a tick or start in progress.
        std::function<void()> shutdownReception;
        // A setting was changed here: written to the settings file now.
        std::function<void()> settingsChanged;
    };
    Hooks hooks;

    // What the windows of the other areas are given.
    AppSettings& Settings() { return m_settings; }
    ListEditor& Editor() { return m_editor; }
    Database& Store() { return m_db; }
    NumberGridView* Grid() const { return m_grid; }
    QPlainTextEdit* TextBox() const { return m_text; }
    QLabel* StatusPanel() const { return m_status; }
    // Under the text: the current row's message size, and the most SMS a row of the list takes.
    QLabel* MessageSizeLabel() const { return m_messageSize; }
    QLabel* ListPartsLabel() const { return m_listParts; }

    // A toolbar button or menu item by its name ("btnSave", "mnuSave", ...).
    QAction* Command(const QString& name) const;

    // The enabled state of the commands that need a list: on exactly when the editor is not blank; the
    // reception switches follow IsReceptionActive. Run after every command and state change.
    void UpdateCommandState();

    // The text box's context menu as it is built on every opening.
    QMenu* BuildTextMenu();

    // List commands.
    void NewListCommand();
    void LoadListCommand();
    void SaveListCommand();
    void ImportCommand();
    void ExportCommand();
    void ClearCommand();
    void SetTrunkEightIsRussian(bool on);
    void AddRowCommand();
    void DelRowCommand();
    void AddColCommand();
    void DelColCommand();
    void CheckCommand();
    void StartCommand();
    void ManageListsCommand();
    void HelpCommand();
    void AboutCommand();

    // The commands that open the windows of the other areas: each calls its hook.
    void ShowMailing(const MailingRequest& request);
    void ShowSendLog();
    void ShowReceivedLog();
    void ShowModemWindow();
    void ShowOneOffSend();
    void ShowNotifySettings();
    void ShowDatabaseSettings();
    void ShowStopList();
    void StartReception();
    void StopReception();
    // Reception reports whether it holds the port; the switches follow.
    void SetReceptionActive(bool active);
    bool IsReceptionActive() const { return m_receptionActive; }

    // The manual beside the executable.
    static QString HelpFile();
    // Where the window's geometry is remembered.
    static QString GeometryKey() { return "MainWindow/geometry"; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildLayout();
    QAction* AddCommand(const QString& name, const QString& text, const QString& icon,
                        void (MainWindow::*slot)());
    // The editor's text in the text box.
    void ShowText();
    // The grid after a command: the model reloaded, the current cell kept where it can be.
    void RefreshGrid(bool widenNumberColumn);
    void SetNumberColumnWidth();
    // The current row's message size at once; the list's count a moment after the last change.
    void ShowMessageSize();
    void ScheduleListCount();
    void StartListCount();
    void ShowListName();
    // How a list command leaves the grid's model: as it was, or reloaded (and with the number column
    // widened back to its width).
    enum class GridAfter { Kept, Reloaded, ReloadedWidened };
    // Every list command goes through here: the edit in progress is committed first; afterwards, also
    // when the command fails, the grid, the text box, the list name and the command state are shown
    // again; a failure is shown to the operator and goes no further.
    void RunListCommand(GridAfter grid, const std::function<void()>& command);
    ListPicker Picker() const;
    // Before the list is replaced or the window closes: when the list has changed since it was loaded or
    // saved, "Сохранить изменения в списке?". Gives whether to go on: Yes and a save that went through,
    // or No; Cancel, or a save that did not happen, stays.
    bool SaveChangesFirst();
    // Add row, then the new row's cell in `column` (a model column) open for typing.
    void AddRowAndEdit(int column);
    // Enter in the last row adds a row to go on typing in; when the next list command comes and that
    // row is still the last and empty, it was not meant as a row of the list and goes. A row added with
    // "Добавить строку" stays, empty or not.
    bool DropUntouchedRowAddedByEnter();

    Operator& m_op;
    AppSettings& m_settings;
    Database& m_db;
    QSettings& m_windowMemory;
    ListEditor m_editor;
    int m_rowAddedByEnter = 0; // the grid row Enter added last, 0 for none
    bool m_receptionActive = false;

    GridModel* m_model = nullptr;
    NumberGridView* m_grid = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_messageSize = nullptr;
    QLabel* m_listParts = nullptr;
    ListPartsCounter* m_listCounter = nullptr;
    QTimer* m_listCountDelay = nullptr;
    QSplitter* m_splitter = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMap<QString, QAction*> m_commands;
};

} // namespace vexlor::desktop
