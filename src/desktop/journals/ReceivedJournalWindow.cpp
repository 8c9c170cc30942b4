/*
 * Shows the received messages in a grid, with a panel below it for the text of the current row.
 * The filter decides which rows are read, m_mode which columns show and whether the panel does,
 * and the grid's current row which text stands in it. A row may still be unread when it becomes
 * current, so the text is set again when rows arrive as well as after a change of row, mode or
 * model. Deletion and export work from copies of the filter, not from the grid.
 */
#include "desktop/journals/ReceivedJournalWindow.h"

#include "base/OutsideText.h"
#include "desktop/app/QtText.h"
#include "desktop/app/ReadOnlyTextGuard.h"
#include "desktop/app/Widgets.h"
#include "desktop/journals/ReceivedFilterDialog.h"
#include "journals/ReceivedLogView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <iterator>

namespace vexlor::desktop {
namespace {

const JournalWindow::Journal kReceivedJournal = {
    .objectName = "formReadSMSLog", .title = "Журнал принятых СМС", .size = {900, 520}, .counted = "СМС"};

} // namespace

ReceivedJournalWindow::ReceivedJournalWindow(QWidget* parent, Operator& op, AppSettings& settings,
                                             QSettings& windowMemory, ReceivedLogFilter& filter)
    : JournalWindow(parent, op, settings, windowMemory, kReceivedJournal), m_filter(filter),
      m_model(new ReceivedLogModel(this)), m_short(Named(new QRadioButton("сокращенный", this), "rbShort")),
      m_full(Named(new QRadioButton("полный", this), "rbFull")),
      m_splitter(Named(new QSplitter(Qt::Vertical, this), "Splitter")),
      m_textPanel(Named(new QWidget(m_splitter), "pnlText")),
      m_text(Named(new QPlainTextEdit(m_textPanel), "memoTextSMS", "Текст СМС:")) {
    m_short->setAccessibleName(m_short->text());
    m_full->setAccessibleName(m_full->text());
    ToolBar()->addSeparator();
    ToolBar()->addWidget(new QLabel("Вид:", this));
    ToolBar()->addWidget(m_short);
    ToolBar()->addWidget(m_full);
    m_short->setChecked(true);

    m_text->setReadOnly(true);
    m_textGuard = new ReadOnlyTextGuard(m_text);
    auto* textLabel = new QLabel(m_text->accessibleName(), m_textPanel);
    textLabel->setBuddy(m_text);
    auto* panelLayout = new QVBoxLayout(m_textPanel);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    panelLayout->addWidget(textLabel);
    panelLayout->addWidget(m_text, 1);
    // The panel is already a child of the splitter; adding it after the grid puts it last. The
    // stretch factors here and the sizes in SetViewMode count on the grid at 0 and the panel at 1.
    m_splitter->addWidget(Grid());
    m_splitter->addWidget(m_textPanel);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    SetUp(*m_model, m_splitter);

    // Only the current row's own page matters: asking for it on every arrival would fetch it again each
    // time scrolling pushes it out of the cache.
    m_model->onRowsArrived = [this](int first, int last) {
        // With rows 200 to 299 arriving, current row 250 passes and row 20 does not; without a
        // current row this is -1, which never passes.
        const int current = Grid()->currentIndex().row();
        if (current >= first && current <= last)
            ShowCurrentText();
    };
    // Must follow SetUp: the grid gets its selection model along with its model.
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowCurrentText(); });
    // A reset drops the current row without currentChanged, so without this the text of a row that
    // is gone would stay.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowCurrentText(); });

    // Toggled rather than clicked: a screen reader's toggle action checks a button without a click.
    for (const auto& [button, mode] :
         {std::pair{m_short, ReceivedViewMode::Short}, std::pair{m_full, ReceivedViewMode::Full}})
        connect(button, &QRadioButton::toggled, this, [this, mode](bool on) {
            // SetViewMode stores the mode before it checks the button, so the toggle it causes
            // itself ends here instead of calling it again; `on` passes over the button being
            // unchecked.
            if (on && m_mode != mode)
                SetViewMode(mode);
        });
}

ReceivedJournalWindow::~ReceivedJournalWindow() = default;

void ReceivedJournalWindow::ShowLog(QWidget* parent, Operator& op, AppSettings& settings,
                                    QSettings& windowMemory, ReceivedLogFilter& filter) {
    ReceivedJournalWindow window(parent, op, settings, windowMemory, filter);
    window.RefreshLog();
    window.exec();
}

void ReceivedJournalWindow::OpenView() {
    // Each opening goes back to the short view, whereas ShowColumns keeps the mode chosen since.
    SetViewMode(ReceivedViewMode::Short);
    m_model->Open(m_filter);
}

void ReceivedJournalWindow::ShowColumns() {
    SetViewMode(m_mode);
}

CsvExportJob::Write ReceivedJournalWindow::WriteCsv(CsvEncoding encoding) const {
    // Captures copies and not the window, so a later change of filter or mode does not reach an
    // export under way.
    return [filter = m_filter, mode = m_mode, encoding](Database& db, std::ostream& out) {
        return ReceivedLogView(db, filter).WriteCsv(out, mode, encoding);
    };
}

bool ReceivedJournalWindow::EditFilter() {
    return EditFilterWith<ReceivedFilterDialog>(m_filter, &ReadReceivedFilterValues);
}

bool ReceivedJournalWindow::IsFiltered() const {
    // Filtered means that the filter yields a condition.
    return !BuildReceivedWhere(m_filter).empty();
}

void ReceivedJournalWindow::ClearFilter() {
    ResetFilter(m_filter);
}

JournalWindow::StoreWork ReceivedJournalWindow::DeleteView() const {
    return [filter = m_filter](Database& db) { ReceivedLogView(db, filter).Delete(); };
}

void ReceivedJournalWindow::SetViewMode(ReceivedViewMode mode) {
    m_mode = mode;
    (mode == ReceivedViewMode::Short ? m_short : m_full)->setChecked(true);
    for (int column = 0; column < static_cast<int>(std::size(ReceivedLogModel::kColumns)); ++column)
        Grid()->setColumnHidden(column, !ReceivedLogModel::IsShown(column, mode));
    m_textPanel->setVisible(mode == ReceivedViewMode::Full);
    if (mode == ReceivedViewMode::Full) {
        // A panel hidden while the splitter was laid out comes back with no height of its own.
        const QList<int> sizes = m_splitter->sizes();
        // Sizes of 400 and 0 become 300 and 100; a panel of 60 or more keeps the height it has.
        const int height = sizes.value(0) + sizes.value(1);
        if (sizes.value(1) < 60 && height > 120)
            m_splitter->setSizes({height - height / 4, height / 4});
    }
    ShowCurrentText();
}

void ReceivedJournalWindow::ShowCurrentText() {
    // Null both without a current row and for one not read yet; the text is then empty, and the
    // arrival of the row's page fills it.
    const ReceivedLogRow* row = m_model->RowAt(Grid()->currentIndex().row());
    const QString text = row ? ToQt(OutsideTextForDisplay(row->TextSMS)) : QString();
    // Setting the text anew would lose the reader's selection and scroll position, so text already
    // shown is left alone.
    if (m_text->toPlainText() != text)
        m_textGuard->Change([this, &text] { m_text->setPlainText(text); });
}

} // namespace vexlor::desktop
