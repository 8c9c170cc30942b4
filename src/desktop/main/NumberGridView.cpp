#include "desktop/main/NumberGridView.h"

#include "desktop/main/GridDrawing.h"
#include "desktop/main/GridModel.h"
#include "lists/NumberGrid.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace vexlor::desktop {

namespace {
constexpr int kRowHeight = 18;
constexpr int kTextMargin = 2;
constexpr int kRowHeaderMinimumWidth = 24;
} // namespace

QValidator::State NumberCellFilter::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (NumberGrid::AcceptsTypedChar(NumberGrid::kNumberColumn, c.unicode()))
            kept.append(c);
        else if (i < pos)
            --newPos;
    }
    input = kept;
    pos = newPos;
    return Acceptable;
}

GridHeader::GridHeader(Qt::Orientation orientation, QTableView* view)
    : QHeaderView(orientation, view), m_view(view) {
    setSectionsClickable(false);
    setHighlightSections(false);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const auto* model = static_cast<const GridModel*>(m_view->model());
    const bool blank = model->Grid().IsBlank();
    const QModelIndex current = m_view->currentIndex();
    const bool isCurrent =
        !blank && current.isValid() &&
        (orientation() == Qt::Horizontal ? current.column() : current.row()) == logicalIndex;
    painter->save();
    if (orientation() == Qt::Horizontal)
        DrawColumnHeaderBand(*painter, rect, isCurrent);
    else
        DrawRowHeaderBand(*painter, rect, isCurrent);
    // The grid lines between the header cells.
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (!blank) {
        QFont font = painter->font();
        font.setBold(isCurrent);
        painter->setFont(font);
        // The header paints its own bands, so the text colour goes with them, not with the palette: a row's
        // number stands on the dark right half (white on the current blue), a column's title mostly on
        // the light upper half (black, as white on the current light blue could hardly be read).
        const bool onDarkBlue = isCurrent && orientation() == Qt::Vertical;
        painter->setPen(onDarkBlue ? Qt::white : Qt::black);
        const QString text = model->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const QRect textRect = rect.adjusted(kTextMargin, kTextMargin, -kTextMargin, 0);
        const Qt::Alignment align = orientation() == Qt::Horizontal ? (Qt::AlignHCenter | Qt::AlignTop)
                                                                    : (Qt::AlignRight | Qt::AlignTop);
        painter->drawText(textRect, align, text);
    }
    painter->restore();
}

GridDelegate::GridDelegate(QTableView* view, GridModel* model)
    : QStyledItemDelegate(view), m_view(view), m_model(model) {}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const bool blank = m_model->Grid().IsBlank();
    const bool current = !blank && index == m_view->currentIndex();
    painter->save();
    if (current)
        DrawGradientVertical(*painter, option.rect, gridcolors::kCellTop, gridcolors::kCellBottom);
    else
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    if (!blank) {
        // Black on the light gradient; elsewhere the text colour that goes with the base colour, so that a
        // dark desktop palette does not hide the cells.
        painter->setPen(current ? QColor(Qt::black) : option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(option.rect.adjusted(kTextMargin, kTextMargin, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          text);
    }
    painter->restore();
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr) {
        line->setObjectName("gridEditor");
        if (index.column() + 1 == NumberGrid::kNumberColumn)
            line->setValidator(new NumberCellFilter(line));
    }
    return editor;
}

NumberGridView::NumberGridView(GridModel* model, QWidget* parent) : QTableView(parent), m_model(model) {
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(model);
    setItemDelegate(new GridDelegate(this, model));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FitToFont();
    // The corner is drawn like the headers.
    if (auto* corner = findChild<QAbstractButton*>(); corner != nullptr) {
        m_corner = corner;
        corner->installEventFilter(this);
    }
}

int NumberGridView::RowHeightFor(const QFontMetrics& metrics) {
    // The text starts kTextMargin below the row's top and needs its line spacing below that.
    return std::max(kRowHeight, metrics.lineSpacing() + kTextMargin + 1);
}

void NumberGridView::FitToFont() {
    const QFontMetrics metrics = fontMetrics();
    const int rowHeight = RowHeightFor(metrics);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumWidth(
        std::max(kRowHeaderMinimumWidth, metrics.horizontalAdvance(QStringLiteral("000")) + 3 * kTextMargin));
    horizontalHeader()->setMinimumHeight(rowHeight);
}

void NumberGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitToFont();
}

void NumberGridView::CommitPendingEdit() {
    if (QWidget* editor = indexWidget(currentIndex()); editor != nullptr && state() == EditingState) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void NumberGridView::EditCell(const QModelIndex& index) {
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
    setFocus(Qt::OtherFocusReason);
    edit(index);
}

void NumberGridView::wheelEvent(QWheelEvent* event) {
    constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        // A sideways wheel scrolls the columns as usual.
        QTableView::wheelEvent(event);
        return;
    }
    m_wheelRemainder += delta;
    const int notches = m_wheelRemainder / kNotch;
    m_wheelRemainder -= notches * kNotch;
    // Rows are fixed-height items, so one step of the bar is one row.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * kRowsPerWheelNotch);
    event->accept();
}

void NumberGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QModelIndex edited = currentIndex();
    // The editor goes later; meanwhile the next one is the grid's editor.
    if (editor != nullptr)
        editor->setObjectName(QString());
    QTableView::closeEditor(editor, hint);
    // Enter ends the edit with SubmitModelCache: typing goes on in the next row, as in a column of a
    // paper list.
    if (hint != QAbstractItemDelegate::SubmitModelCache || !edited.isValid())
        return;
    if (edited.row() + 1 < m_model->rowCount())
        setCurrentIndex(m_model->index(edited.row() + 1, edited.column()));
    else
        emit enterPastLastRow(edited.column());
}

void NumberGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The headers mark the current column and row: repaint those the selection left and entered.
    for (const QModelIndex& index : {previous, current}) {
        if (!index.isValid())
            continue;
        QHeaderView* columns = horizontalHeader();
        QHeaderView* rows = verticalHeader();
        columns->viewport()->update(QRect(columns->sectionViewportPosition(index.column()), 0,
                                          columns->sectionSize(index.column()), columns->height()));
        rows->viewport()->update(QRect(0, rows->sectionViewportPosition(index.row()), rows->width(),
                                       rows->sectionSize(index.row())));
        viewport()->update(visualRect(index));
    }
}

bool NumberGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        DrawCorner(painter, m_corner->rect());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace vexlor::desktop
