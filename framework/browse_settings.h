// What a list procedure tells its browse manager, as data: the list control, the view (the
// primary file and an optional outer join), the sort orders with their locators, filters and
// range limits, the columns, the buttons and the form it calls. A procedure writes one such
// table; the browse manager does the rest.
//
//   fw::BrowseSettings s;
//   s.orders = {fw::BrowseOrder::filterLocator(tea::teamkey, "?FILTERENTRY:2", tea::TEAMS)};
//   s.tabOrders = {1};
//   s.columns = {{&record(FileId::Teams), tea::TEAMS}};
//   s.insertControl = "?Insert:3"; ...
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runtime/expr/expression.h"
#include "runtime/store/datafile.h"

namespace fw {

// A limit on one component of the order's key, read afresh at every fill.
struct BrowseRange {
  enum class Kind {
    Fixed,    // the component equals a value
    Between,  // the component lies between two values
    Record,   // the component equals a field of a related file's current record
  };
  Kind kind = Kind::Fixed;
  int component = 0;  // of the order's key, from 0
  std::function<rt::expr::Value()> low;
  std::function<rt::expr::Value()> high;  // Between only

  static BrowseRange fixed(int component, rt::expr::Value value) {
    return {Kind::Fixed, component, [value] { return value; }, {}};
  }
  // Values read when the list fills: locals, the calling form's fields.
  static BrowseRange between(int component, std::function<rt::expr::Value()> low,
                             std::function<rt::expr::Value()> high) {
    return {Kind::Between, component, std::move(low), std::move(high)};
  }
  // The related file's record buffer is read when the list fills, so the list follows the
  // record its window shows.
  static BrowseRange ofRecord(int component, const rt::store::RecordBuffer& related, int field);
  // A value that follows what the window shows (the record highlighted in another list): read
  // at every fill, and a plain reset refills the list when it is no longer the value the list
  // was filled with.
  static BrowseRange following(int component, std::function<rt::expr::Value()> value) {
    return {Kind::Record, component, std::move(value), {}};
  }
};

enum class LocatorKind {
  None,
  Filter,  // typed characters narrow the list to rows whose field contains the search text
  Step,    // a typed character moves the highlight to the first row at or after it
};

struct BrowseOrder {
  int key = 0;         // of the primary file; -1: the order records were added in
  std::string filter;  // the order's own filter expression; empty: none
  std::vector<BrowseRange> range;
  LocatorKind locator = LocatorKind::None;
  std::string locatorControl;  // filter locator: the display string showing the search text
  int locatorField = 0;        // filter locator: the field searched; step: 0 takes the key's first
  bool floatRight = true;      // filter locator: match anywhere in the field, not only at its start
  std::string appended;        // fields ordered after the key's, "+CUS:Team"; empty: none

  // An order by `key` with no locator; with a filter locator searching `field` and showing its
  // text in `control`; with a step locator on the key's first field.
  static BrowseOrder plain(int key, std::string filter = {}) {
    BrowseOrder o;
    o.key = key;
    o.filter = std::move(filter);
    return o;
  }
  static BrowseOrder filterLocator(int key, std::string control, int field,
                                   std::string filter = {}) {
    BrowseOrder o = plain(key, std::move(filter));
    o.locator = LocatorKind::Filter;
    o.locatorControl = std::move(control);
    o.locatorField = field;
    return o;
  }
  static BrowseOrder stepLocator(int key, std::string filter = {}) {
    BrowseOrder o = plain(key, std::move(filter));
    o.locator = LocatorKind::Step;
    return o;
  }
};

// A column of the list: a field of the primary or the joined file's record buffer, or one of
// its memos (`memo` from 0, `field` then unused), which the list shows as far as a column can
// (kBrowseMemoShown bytes). Its header, width and picture come from the list control's format.
struct BrowseColumn {
  rt::store::RecordBuffer* record = nullptr;
  int field = 0;
  int memo = -1;
};
inline constexpr std::size_t kBrowseMemoShown = 255;

// An outer join of the primary file to a second file through one of its keys: each primary
// record shows once, with the matching record or a cleared buffer.
struct BrowseJoin {
  rt::store::DataFile* file = nullptr;  // null: no join
  int key = 0;                          // of the second file
  std::vector<int> fields;              // primary fields matched to the key's components
};

struct BrowseSettings {
  std::string list;                 // the list control (List::BROWSE_1)
  std::vector<BrowseOrder> orders;  // order n is orders[n - 1]
  // The procedure's tab-to-order table: the order shown while tab n of `tabSheet` is chosen
  // is tabOrders[n - 1]; a list without a sheet (or an empty table) shows order 1.
  std::string tabSheet;  // empty: none
  std::vector<int> tabOrders;
  std::vector<BrowseColumn> columns;
  BrowseJoin join;
  // The list's buttons, by use name; empty for a button the list does not have.
  std::string insertControl, changeControl, deleteControl, viewControl, printControl, selectControl;
  // The number handed to the window's run-child operation, which picks the form; 0 calls none.
  int askProcedure = 1;
  // Called after every fill and every move of the highlight, once the highlighted row's
  // columns are in the record buffers: where the procedure keeps its counts and follows the
  // highlighted record. Null: nothing.
  std::function<void()> changed;
};

}  // namespace fw
