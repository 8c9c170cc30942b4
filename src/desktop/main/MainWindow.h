#pragma once

#include "base/Operator.h"
#include "base/Settings.h"
#include "lists/ListCommands.h"
#include "lists/ListEditor.h"
#include "store/Database.h"

#include <QMainWindow>
#include <QMap>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;

namespace vexlor::desktop {

class GridModel;
class NumberGridView;

// The main window: the number list editor (grid and message text), the list commands, the menus and
// the toolbar of the whole program, the settings of the run. Creating it reads the settings, puts the
// editor into its blank state and opens the store (upgrading it); closing it stops reception and then
// writes the settings.
// objectName "formMain", by which the tests and the accessibility check find it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Operator& op, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the windows of the other areas are given.
    AppSettings& Settings() { return m_settings; }
    ListEditor& Editor() { return m_editor; }
    Database& Store() { return *m_db; }
    Operator& Op() { return m_op; }
    NumberGridView* Grid() const { return m_grid; }
    QPlainTextEdit* TextBox() const { return m_text; }
    QLabel* StatusPanel() const { return m_status; }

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
    void AddRowCommand();
    void DelRowCommand();
    void AddColCommand();
    void DelColCommand();
    void CheckCommand();
    void StartCommand();
    void ManageListsCommand();
    void HelpCommand();
    void AboutCommand();

    // The points where the windows of the mailing, reception, journals and modem selection attach. Each
    // calls its hook when one is set and does nothing else.
    void ShowMailing(const MailingRequest& request);
    void ShowSendLog();
    void ShowReceivedLog();
    void ShowModemWindow();
    void ShowNotifySettings();
    void StartReception();
    void StopReception();
    // Reception reports whether it holds the port; the switches follow.
    void SetReceptionActive(bool active);
    bool IsReceptionActive() const { return m_receptionActive; }

    struct Hooks {
        std::function<void(const MailingRequest&)> showMailing;
        std::function<void()> showSendLog;
        std::function<void()> showReceivedLog;
        std::function<void()> showModemWindow;
        std::function<void()> showNotifySettings;
        std::function<void()> startReception;
        std::function<void()> stopReception;
        // Closing: reception switched off, waiting (the interface alive) for a tick or start in progress.
        std::function<void()> shutdownReception;
    };
    Hooks hooks;

    // The dialogs the list commands open; tests replace them.
    ListPicker picker;
    std::function<QString(bool save)> chooseFile;
    // The list management window: given the current name, gives whether it deleted that list.
    std::function<bool(const std::string& currentName)> manageLists;
    std::function<void()> showAbout;
    std::function<bool(const QString& file)> openDocument;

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
    // The text box and the editor's copy of it.
    void TakeText();
    void ShowText();
    // The grid after a command: the model reloaded, the current cell kept where it can be.
    void RefreshGrid(bool widenNumberColumn);
    void SetNumberColumnWidth();
    void ShowListName();
    void AfterCommand();

    Operator& m_op;
    AppSettings m_settings;
    ListEditor m_editor;
    std::unique_ptr<Database> m_db;
    bool m_receptionActive = false;

    GridModel* m_model = nullptr;
    NumberGridView* m_grid = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QSplitter* m_splitter = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMap<QString, QAction*> m_commands;
};

} // namespace vexlor::desktop
