#pragma once

#include "lists/NumberGrid.h"
#include "lists/NumberRule.h"

#include <QAbstractTableModel>

namespace vexlor::desktop {

// The number list grid as a Qt table model. The grid's header row and row-number column are the view's
// headers, so model cell (row, column) is grid cell (column + 1, row + 1). In the blank state nothing is
// shown and nothing can be edited.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `options`: how a typed number is read (the trunk-8 setting); read at every edit.
    GridModel(NumberGrid& grid, const NumberOptions& options, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_grid(grid), m_options(options) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    NumberGrid& Grid() const { return m_grid; }
    // After a command changed the grid behind the model's back.
    void Reload();

private:
    NumberGrid& m_grid;
    const NumberOptions& m_options;
};

} // namespace vexlor::desktop
