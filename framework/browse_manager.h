// The browse manager: one list of a window over a record view. It picks the sort order from the
// chosen tab, fills the whole filtered view into the list at once (with the wait cursor),
// keeps the buttons in step with the rows, runs the filter and step locators, takes the list's
// keys and popup menu, calls the list's form through the window's run-child operation and
// refreshes around the record the form leaves, and in select mode hands the chosen record to
// the caller.
//
// A procedure makes one per list from its settings table (browse_settings.h) after adding its
// files to the window, and registers it as a component before the window runs; the window
// then drives it. Everything runs on the window's thread: the list, the form it calls and the
// record buffers they share belong to that thread.
//
// The record buffer: a fill reads only the columns' fields (and those its filter and step
// locator read), then the last row again whole, so the buffers end as a read of whole records
// leaves them. After every fill and every move of the highlight, the fields of the columns
// hold the highlighted row's values; update() loads the highlighted row's whole record, as the
// file holds it now (before a form, a report or an export).
//
// A fill reads the file only when the rows could differ from those shown: another order,
// range, search or filter value, or a record of the view's files written since (by this
// thread or any other, or another program). So the resets that follow one another after a
// form (the form's own refresh, the window regaining the focus, a window's "Update") read once.
// A character typed into a filter locator that only narrows its search (the new text holds
// the old, as the case-insensitive match sees them) filters the rows shown instead of reading
// the file again; Backspace reads again. A record deleted
// meanwhile (by another station or another list) is never stood in for by another: update()
// then says "Record Retrieval Error" (message 9), refills the list and answers false. Insert
// starts the new record from a cleared buffer: nothing of the highlighted or last read record
// goes into it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/browse_cells.h"
#include "framework/browse_settings.h"
#include "framework/relation_manager.h"
#include "framework/window_controller.h"
#include "runtime/picture.h"
#include "runtime/store/view.h"

namespace fw {

// The title of a list's popup menu.
inline constexpr const char* kBrowsePopupTitle = "Browse Actions";

// The longest search text a filter locator keeps, in characters (not bytes).
inline constexpr std::size_t kLocatorSearchLimit = 39;

class BrowseManager : public WindowComponent {
 public:
  // Registers itself as a component of `window`, so it must live until the window's run has
  // returned. `scope` resolves the names of the orders' filters (the thread's record buffers
  // and bound names); it must outlive the manager. Made and used on the window's thread.
  BrowseManager(WindowController& window, FileRelationManager& primary, BrowseSettings settings,
                const rt::expr::Scope& scope);
  ~BrowseManager() override;
  BrowseManager(const BrowseManager&) = delete;
  BrowseManager& operator=(const BrowseManager&) = delete;

  // WindowComponent.
  bool takeEvent() override;
  void reset(bool force) override;
  [[nodiscard]] bool update() override;
  void kill() override;

  // Calls the list's form for `request` (insert, change, delete, view) and refreshes the list
  // around the record it leaves. Returns the form's response.
  int ask(int request);
  // Refills the list in the current order; the row of the record at `primary` is highlighted,
  // or, when that record does not show, the row at the place the highlight had.
  void refresh(rt::store::Position primary = 0);

  // What the list shows now.
  int order() const { return order_; }  // from 1; 0 before the first fill
  std::size_t rowCount() const { return rows_.size(); }
  int highlighted() const { return highlight_ + 1; }  // from 1; 0 for an empty list
  const std::string& searchText(int order) const { return orders_.at(order - 1).search; }
  // Empties the current order's search text (its next fill shows every row again).
  void clearSearch();
  // Closes the view until the next fill. A view joined to a second file attaches it to its
  // own connection for reading only: a transaction there holds a read of the second file
  // until it ends, which a form writing both files in one go can do without.
  void releaseView();
  bool selecting() const { return selecting_; }

 private:
  // A row's records, by which it is read again. Its columns' fields lie in cells_, as the
  // record buffers hold them, since a refill after each key must cost little more than the
  // read itself.
  struct Row {
    rt::store::Position primary = 0;
    rt::store::Position secondary = 0;
  };
  struct OrderState {
    BrowseOrder settings;
    std::string search;  // the filter locator's text
    int locatorControl = 0;
  };

  // Finds the controls and reads the list's format, once the window runs with its request.
  void setUp();
  // Tells the view the fields the list reads: the columns' and the step locators'.
  void readShownFields();
  void fill(rt::store::Position target, std::size_t fallback);
  // The message, and the window closes: the view could not be read.
  void failRead(Msg message, const rt::store::FileError& error);
  // Whether the rows shown are those a read under the current order, its range and the search
  // text `search` would give now.
  bool rowsStand(const std::string& search);
  // The rows shown stand: the buffers and the highlight are put as a fill of them leaves them.
  void keepRows(rt::store::Position target, std::size_t fallback);
  // The rows shown narrowed in memory to those whose field shown in `column` holds the current
  // order's search text (which narrows the one they were read under).
  void narrowRows(std::size_t column);
  // The column showing the current order's filter-locator field, when its search can narrow
  // the rows shown in memory; -1 otherwise.
  int narrowingColumn() const;
  // After a fill: `shown` (null: the rows shown already) published, the row of `target` or
  // the one at `fallback` highlighted, the buttons and the procedure told.
  void showRows(std::shared_ptr<BrowseCells> shown, rt::store::Position target,
                std::size_t fallback);
  // The last of `rows` read again whole, as a read of whole records leaves the buffers; false
  // after the failure's message.
  bool reloadLastRow(const std::vector<Row>& rows);
  // Refills under a new search text, the highlight staying on its record where it is shown.
  void refreshAroundHighlight();
  // Whether the list tests the order's search on the rows itself (a filter locator matching
  // anywhere in a text field), rather than the view's filter.
  bool searchedHere(const BrowseOrder& order) const;
  // Builds the view's filter from the order's filter and, when the view tests it, its search.
  bool applyFilter(const OrderState& order);
  bool applyRange(const BrowseOrder& order);
  // The order's range values as they are now, in the order's range order.
  std::vector<rt::expr::Value> rangeValues(const BrowseOrder& order) const;
  void tellChanged();
  void setButtons();
  void showSearch();
  void copyColumnsToBuffer();  // the highlighted row's columns into the record buffers
  // Reads the highlighted row's records again, whole, into the record buffers (the file's
  // current record becomes that row's); kNoError, or why it could not. Nothing highlighted:
  // kNoError, nothing read.
  [[nodiscard]] rt::store::ErrorCode reload();
  void moveHighlight(int row);

  bool takeKey(int key, const std::string& text);
  void typeIntoLocator(const std::string& character);
  void backspaceLocator();
  void stepLocate(const std::string& character);
  void openPopup();
  void press(int control);
  void prepareInsert();
  void select();

  WindowController& window_;
  FileRelationManager& primary_;
  BrowseSettings settings_;
  const rt::expr::Scope& scope_;
  std::unique_ptr<rt::store::View> view_;
  std::vector<OrderState> orders_;
  std::shared_ptr<const BrowseCells::Columns> columns_;  // where each column lies, its picture
  int list_ = 0;
  int insert_ = 0, change_ = 0, delete_ = 0, viewButton_ = 0, print_ = 0, select_ = 0;
  int sheet_ = 0;
  bool selecting_ = false;
  int order_ = 0;
  std::vector<Row> rows_;
  std::vector<std::string> stepValues_;  // per row, in a step locator's order: its field folded
  bool stepOnDate_ = false;              // the step locator's field is a date: typing does nothing
  std::vector<rt::expr::Value> filledRange_;  // the range values of the last fill
  // What the rows shown were read under, besides the files' records: none until a fill has
  // read them whole.
  struct Filled {
    int order = 0;
    std::vector<rt::expr::Value> range;
    std::string search;
    std::vector<rt::expr::Value> inputs;  // View::filterInputs()
    std::int32_t today = 0;               // the filter may name TODAY()
    rt::store::OwnerId owner = 0;         // whose kept records show beside the saved ones
    rt::store::View::Stamp stamp;         // taken before the read
  };
  std::optional<Filled> filled_;
  // The filter the view was last given, and the search text bound into it.
  bool filterSet_ = false;
  std::string lastFilter_, lastSearch_;
  std::shared_ptr<const BrowseCells> cells_;  // the rows shown, shared with the window
  // The last two fills' rows and cell bytes, the last first.
  struct Room {
    std::size_t rows = 0, bytes = 0;
  };
  Room room_[2];
  int highlight_ = -1;
  bool setUp_ = false;
  bool failed_ = false;  // the view could not be read; the window is closing
};

}  // namespace fw
