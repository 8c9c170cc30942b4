/*
 * Translates between Qt's model indexes and the grid's own cells, which start one further on
 * because of the header row and column. It keeps no copy of the cells: reads and edits go straight
 * to the grid.
 */
#include "desktop/main/GridModel.h"

#include "desktop/app/QtText.h"

namespace vexlor::desktop {

int GridModel::rowCount(const QModelIndex& parent) const {
    // A table has no child items, so a valid parent has no rows or columns.
    return parent.isValid() ? 0 : m_grid.DataRowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.ColCount() - 1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || m_grid.IsBlank())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return ToQt(m_grid.Cell(index.column() + 1, index.row() + 1));
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || m_grid.IsBlank())
        return false;
    m_grid.EnterCell(index.column() + 1, index.row() + 1, ToUtf8(value.toString()), m_options);
    // Besides the view, the main window listens to this to measure the message again.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    return ToQt(orientation == Qt::Horizontal ? m_grid.ColumnCaption(section + 1)
                                              : m_grid.RowCaption(section + 1));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_grid.IsBlank())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void GridModel::Reload() {
    // A reset makes views forget their current cell; a caller that wants it back must note it
    // first.
    beginResetModel();
    endResetModel();
}

} // namespace vexlor::desktop
