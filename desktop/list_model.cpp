/*
 * Serves a list's rows to Qt views as a table, building each cell's text only when data() is asked
 * for it. setRows resets the model and takes the column count from the format or from the rows,
 * whichever is larger. The bounds-checked lookups column() and rowColors() feed data() and
 * headerData() and return null past their ranges. setFont keeps the font that underlined headers
 * are drawn in and tells views to redraw those headers.
 */
#include "desktop/list_model.h"

#include <QBrush>
#include <QFont>
#include <algorithm>
#include <utility>

namespace desktop {

namespace rw = rt::window;

ListModel::ListModel(std::vector<rw::ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      columnCount_(std::max<int>(1, static_cast<int>(columns_.size()))) {}

void ListModel::setRows(std::shared_ptr<const rw::ListRows> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  columnCount_ = std::max<int>(1, static_cast<int>(columns_.size()));
  // A format of 2 columns over rows of 4 cells gives 4 columns; columns 3 and 4 align left and
  // have no header.
  if (rows_) columnCount_ = std::max(columnCount_, static_cast<int>(rows_->columnCount()));
  endResetModel();
}

void ListModel::setFont(const QFont& font) {
  font_ = font;
  // With no columns the last section would be -1, so nothing is signalled.
  if (!columns_.empty())
    emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

const rw::ListColumn* ListModel::column(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < columns_.size() ? &columns_[column]
                                                                           : nullptr;
}

const rw::Colors* ListModel::rowColors(int row) const {
  if (!rows_ || row < 0 || static_cast<std::size_t>(row) >= rows_->rowColors.size()) {
    return nullptr;
  }
  return &rows_->rowColors[row];
}

int ListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_) return 0;
  return static_cast<int>(rows_->size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !rows_) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= rows_->size()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      // A picture pads a text to its width; the blanks after it are no part of what shows,
      // and drawn they would push a short text into the column's elision.
      std::string text = rows_->cell(row, static_cast<std::size_t>(index.column()));
      // For "Ann   " this keeps "Ann"; an all-blank text yields npos, and npos + 1 wraps to 0, so
      // it becomes empty.
      text.erase(text.find_last_not_of(' ') + 1);
      return qs(text);
    }
    case Qt::TextAlignmentRole: {
      const rw::ListColumn* format = column(index.column());
      return QVariant::fromValue((format ? alignmentOf(format->alignment) : Qt::AlignLeft) |
                                 Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      const rw::Colors* colors = rowColors(index.row());
      const QColor color =
          colors ? toColor(role == Qt::ForegroundRole ? colors->text : colors->background)
                 : QColor();
      // An invalid colour returns no brush, leaving the view's palette in force.
      return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
      return {};
  }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers, and sections past the format's columns, get no data.
  const rw::ListColumn* format = orientation == Qt::Horizontal ? column(section) : nullptr;
  if (!format) return {};
  switch (role) {
    case Qt::DisplayRole:
      return qs(format->header);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignmentOf(format->headerAlignment) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      // No colour of its own: the list's header colours.
      const QColor color =
          toColor(role == Qt::ForegroundRole ? format->headerText : format->headerBackground);
      return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::FontRole: {
      // No font for a plain header, so the view's own font stays.
      if (!format->underlined) return {};
      QFont font = font_;
      font.setUnderline(true);
      return font;
    }
    default:
      return {};
  }
}

}  // namespace desktop
