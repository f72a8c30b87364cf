// A list's rows as a Qt table model. The model holds the rows the program sent, shared by
// pointer and never copied: a cell becomes text only when the view asks for it, which it does
// for the rows it paints, so that a list of any length fills in the same short time. Its
// columns, as the runtime reads them from the list's format, become Qt's alignments, header
// texts, header colours and underlined headers here and nowhere else; row colours come with
// the rows. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <memory>
#include <vector>

#include "desktop/qt_support.h"
#include "runtime/window/list_format.h"
#include "runtime/window/window.h"

namespace desktop {

class ListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListModel(std::vector<rt::window::ListColumn> columns, QObject* parent = nullptr);

  // Shows `rows` (null: none) in place of what was shown: the view starts afresh on them.
  void setRows(std::shared_ptr<const rt::window::ListRows> rows);
  const std::shared_ptr<const rt::window::ListRows>& rows() const { return rows_; }
  // The list's font: an underlined column's header is drawn in it, underlined.
  void setFont(const QFont& font);
  // The format's column; null past the columns the format gives.
  const rt::window::ListColumn* column(int column) const;
  // The row's own colours; null when it has none.
  const rt::window::Colors* rowColors(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<rt::window::ListColumn> columns_;
  std::shared_ptr<const rt::window::ListRows> rows_;
  QFont font_;
  int columnCount_ = 1;  // the format's columns, or more when a row has more cells
};

}  // namespace desktop
