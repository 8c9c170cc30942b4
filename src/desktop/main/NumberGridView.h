#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>

namespace vexlor::desktop {

class GridModel;

// The number column's editor filter: only digits, "+" and control characters go in, typed or pasted;
// every other character is dropped.
class NumberCellFilter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The headers, drawn as two-colour bands; the current column and row stand out in blue with bold white
// text while the grid is being edited.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, QTableView* view);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QTableView* m_view;
};

// The cells: the current cell on a white-to-green gradient, the others on the base colour, text 2 pixels
// from the left and top edges; nothing in the blank state.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(QTableView* view, GridModel* model);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    QTableView* m_view;
    GridModel* m_model;
};

// The number list grid (`grid`): fixed 18-pixel rows, resizable columns, single-cell selection, and a
// wheel that scrolls three rows a notch without moving the current cell.
class NumberGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowsPerWheelNotch = 3;

    NumberGridView(GridModel* model, QWidget* parent = nullptr);
    GridModel* Model() const { return m_model; }
    // Ends an edit in progress, keeping what was typed.
    void CommitPendingEdit();
    // Makes the cell current and opens it for typing.
    void EditCell(const QModelIndex& index);
    // The height of a row for the font: the usual 18 pixels, more when a large font needs it.
    static int RowHeightFor(const QFontMetrics& metrics);

signals:
    // An edit was ended with Enter in the last row: the list wants a row more to go on typing in.
    void enterPastLastRow(int column);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows, headers and the row numbers' column sized for the view's font.
    void FitToFont();

    GridModel* m_model;
    QWidget* m_corner = nullptr;
    // Wheel turns smaller than a notch (fine-grained wheels and touchpads) add up here.
    int m_wheelRemainder = 0;
};

} // namespace vexlor::desktop
