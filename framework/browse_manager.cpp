#include "framework/browse_manager.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "framework/browse_search.h"
#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/picture.h"
#include "runtime/store/record_scope.h"
#include "runtime/text.h"
#include "runtime/window/list_format.h"

namespace fw {

using rt::store::RecordBuffer;
namespace rw = rt::window;

namespace {

// Puts a value into a field of a record, as its type holds it.
void store(RecordBuffer& rec, int field, const rt::expr::Value& value) {
  using Kind = rt::expr::Value::Kind;
  switch (rec.layout().field(field).type) {
    case rt::store::FieldType::String:
      rec.setText(field, value.kind == Kind::Text ? value.text : std::to_string(value.number));
      break;
    case rt::store::FieldType::Date:
      rec.setDate(field, value.kind == Kind::Text ? 0 : static_cast<std::int32_t>(value.number));
      break;
    case rt::store::FieldType::Long:
    case rt::store::FieldType::Byte:
      rec.setNumber(field, value.kind == Kind::Text ? 0 : value.number);
      break;
  }
}

// The step locator compares folded texts; a number or date field is compared as its text.
std::string stepValueOf(const RecordBuffer& rec, int field) {
  const rt::expr::Value v = rt::store::fieldValue(rec, field);
  return v.kind == rt::expr::Value::Kind::Text ? rt::foldKey(v.text) : std::to_string(v.number);
}

bool sameValues(const std::vector<rt::expr::Value>& a, const std::vector<rt::expr::Value>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].number != b[i].number)
      return false;
  return true;
}

// Gives back the room a list that shrank left in `v`, as BrowseCells::fit() does.
template <typename T>
void fit(std::vector<T>& v) {
  constexpr std::size_t kSmall = 64 * 1024;
  if (v.capacity() * sizeof(T) > kSmall && v.capacity() > 2 * v.size()) v.shrink_to_fit();
}

// The length in bytes of the last UTF-8 character of `s`.
std::size_t lastCharacterLength(const std::string& s) {
  std::size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The number of UTF-8 characters in `s`.
std::size_t characterCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The search text as its display shows it: no more characters than the display's text
// picture holds (s20: the first 20); the whole text when the display has no such picture.
std::string shownSearch(const rw::ControlState& display, const std::string& search) {
  if (!display.def) return search;
  const std::optional<rt::Picture> picture = rt::Picture::parse(display.def->picture);
  if (!picture || picture->kind != rt::PictureKind::Text) return search;
  return std::string(rt::clip(rt::format(*picture, search)));
}

}  // namespace

BrowseRange BrowseRange::ofRecord(int component, const RecordBuffer& related, int field) {
  return {Kind::Record,
          component,
          [&related, field] { return rt::store::fieldValue(related, field); },
          {}};
}

namespace {

// The components of an order's key; none for the order records were added in (key -1).
const std::vector<int>& keyComponents(const rt::store::FileLayout& layout, int key) {
  static const std::vector<int> kNone;
  return key < 0 ? kNone : layout.key(key).components;
}

}  // namespace

BrowseManager::BrowseManager(WindowController& window, FileRelationManager& primary,
                             BrowseSettings settings, const rt::expr::Scope& scope)
    : window_(window), primary_(primary), settings_(std::move(settings)), scope_(scope) {
  for (const BrowseOrder& o : settings_.orders) orders_.push_back({o, {}, 0});
  window_.addComponent(*this);
}

BrowseManager::~BrowseManager() = default;

void BrowseManager::setUp() {
  if (setUp_) return;
  setUp_ = true;
  rw::Window& w = window_.window();
  auto control = [&](const std::string& use) { return use.empty() ? 0 : w.control(use); };
  list_ = control(settings_.list);
  // A list opened for viewing keeps its Insert, Change and Delete buttons on the window, but
  // they do nothing.
  selecting_ = window_.request == kSelectRequest;
  if (window_.request != kViewRequest) {
    insert_ = control(settings_.insertControl);
    change_ = control(settings_.changeControl);
    delete_ = control(settings_.deleteControl);
  }
  viewButton_ = control(settings_.viewControl);
  print_ = control(settings_.printControl);
  select_ = control(settings_.selectControl);
  sheet_ = control(settings_.tabSheet);
  for (OrderState& o : orders_) o.locatorControl = control(o.settings.locatorControl);

  const rw::ControlDef* def = w.structure().control(list_);
  const auto columns = rw::parseListFormat(def != nullptr ? def->format : std::string());
  std::vector<std::optional<rt::Picture>> pictures;
  for (std::size_t c = 0; c < settings_.columns.size(); ++c) {
    pictures.push_back(c < columns.size() && !columns[c].picture.empty()
                           ? rt::Picture::parse(columns[c].picture)
                           : std::nullopt);
  }
  columns_ = BrowseCells::describe(settings_.columns, pictures);
  view_ = std::make_unique<rt::store::View>(primary_.access().file());
  if (settings_.join.file != nullptr)
    view_->join(*settings_.join.file, settings_.join.key, settings_.join.fields);
  readShownFields();
  // A fill reads straight through: its rows need only their positions.
  view_->setRowOrderValues(false);
}

void BrowseManager::readShownFields() {
  rt::store::DataFile& file = primary_.access().file();
  std::vector<int> fields, memos, joinedFields, joinedMemos;
  for (const BrowseColumn& c : settings_.columns) {
    const bool joined =
        settings_.join.file != nullptr && c.record == &settings_.join.file->buffer();
    if (c.record != &file.buffer() && !joined) continue;
    if (c.memo >= 0)
      (joined ? joinedMemos : memos).push_back(c.memo);
    else
      (joined ? joinedFields : fields).push_back(c.field);
  }
  for (const OrderState& o : orders_) {
    // The list tests the search itself on each row's field.
    if (searchedHere(o.settings)) fields.push_back(o.settings.locatorField);
    // A step locator keeps each row's value of its field as the row is read.
    if (o.settings.locator != LocatorKind::Step) continue;
    const auto& keyFields = keyComponents(file.layout(), o.settings.key);
    if (o.settings.locatorField > 0)
      fields.push_back(o.settings.locatorField);
    else if (!keyFields.empty())
      fields.push_back(keyFields.front());
  }
  view_->setFields(std::move(fields), std::move(memos));
  if (settings_.join.file != nullptr)
    view_->setJoinedFields(std::move(joinedFields), std::move(joinedMemos));
}

void BrowseManager::reset(bool force) {
  setUp();
  if (failed_ || orders_.empty()) return;
  int wanted = 1;
  if (sheet_ != 0 && !settings_.tabOrders.empty()) {
    const int tab = window_.window().state(sheet_).selected;
    if (tab >= 1 && tab <= static_cast<int>(settings_.tabOrders.size()))
      wanted = settings_.tabOrders[tab - 1];
  }
  wanted = std::clamp(wanted, 1, static_cast<int>(orders_.size()));
  // A range that follows another record starts the list afresh once that record changed.
  const bool rangeMoved =
      wanted == order_ && !sameValues(rangeValues(orders_[order_ - 1].settings), filledRange_);
  if (wanted == order_ && !force && !rangeMoved) return;
  const bool sameOrder = wanted == order_ && !rangeMoved;
  order_ = wanted;
  const rt::store::Position target = sameOrder && highlight_ >= 0 ? rows_[highlight_].primary : 0;
  fill(target, sameOrder && highlight_ > 0 ? static_cast<std::size_t>(highlight_) : 0);
  showSearch();
}

void BrowseManager::refresh(rt::store::Position primary) {
  setUp();
  if (failed_ || order_ == 0) return;
  fill(primary, highlight_ > 0 ? static_cast<std::size_t>(highlight_) : 0);
}

void BrowseManager::refreshAroundHighlight() {
  // The highlighted record keeps the highlight wherever the new search puts it; gone from
  // the list, its row's place does.
  refresh(highlight_ >= 0 ? rows_[highlight_].primary : 0);
}

std::vector<rt::expr::Value> BrowseManager::rangeValues(const BrowseOrder& order) const {
  std::vector<rt::expr::Value> values;
  for (const BrowseRange& r : order.range) {
    if (r.low) values.push_back(r.low());
    if (r.kind == BrowseRange::Kind::Between && r.high) values.push_back(r.high());
  }
  return values;
}

void BrowseManager::clearSearch() {
  if (order_ == 0) return;
  orders_[order_ - 1].search.clear();
  showSearch();
}

void BrowseManager::releaseView() {
  if (view_) view_->close();
  filterSet_ = false;
}

void BrowseManager::tellChanged() {
  if (settings_.changed) settings_.changed();
}

bool BrowseManager::applyRange(const BrowseOrder& order) {
  rt::store::DataFile& file = primary_.access().file();
  const auto& components = keyComponents(file.layout(), order.key);
  // The limits as the key orders them: each value goes through a scratch record so that it
  // is folded, padded and typed exactly as the file's own.
  RecordBuffer scratch(file.layout());
  std::vector<rt::store::RangeLimit> limits;
  for (const BrowseRange& r : order.range) {
    if (r.component < 0 || r.component >= static_cast<int>(components.size()) || !r.low) continue;
    const int field = components[r.component];
    store(scratch, field, r.low());
    rt::store::RangeLimit limit{r.component, rt::store::orderValueOf(scratch, field), {}};
    if (r.kind == BrowseRange::Kind::Between && r.high) store(scratch, field, r.high());
    limit.high = rt::store::orderValueOf(scratch, field);
    limits.push_back(std::move(limit));
  }
  view_->setRange(std::move(limits));
  return true;
}

bool BrowseManager::searchedHere(const BrowseOrder& o) const {
  return o.locator == LocatorKind::Filter && o.floatRight && o.locatorField > 0 &&
         primary_.access().file().layout().field(o.locatorField).type ==
             rt::store::FieldType::String;
}

bool BrowseManager::applyFilter(const OrderState& order) {
  const BrowseOrder& o = order.settings;
  std::string search;
  if (o.locator == LocatorKind::Filter && !order.search.empty() && o.locatorField > 0 &&
      !searchedHere(o))
    search = searchCondition(primary_.access().file().layout().field(o.locatorField).name,
                             o.floatRight, order.search.size());
  std::string text;
  if (!rt::clip(o.filter).empty() && !search.empty())
    text = "(" + o.filter + ") AND " + search;
  else
    text = search.empty() ? o.filter : search;
  std::string searched = search.empty() ? std::string() : rt::upper(order.search);
  // The filter the view holds already: its names read their values as each row is tested,
  // so compiling it again would give the same.
  if (filterSet_ && text == lastFilter_ && searched == lastSearch_) return true;
  // The search text reaches the expression only as the value of a name, never as its text.
  const SearchScope scope(scope_, searched);
  filterSet_ = false;
  if (view_->setFilter(text, scope) != rt::store::kNoError) {
    primary_.access().throwError(Msg::kViewOpenError, view_->lastError());
    return false;
  }
  filterSet_ = true;
  lastFilter_ = std::move(text);
  lastSearch_ = std::move(searched);
  return true;
}

void BrowseManager::failRead(Msg message, const rt::store::FileError& error) {
  primary_.access().throwError(message, error);
  failed_ = true;
  window_.window().post(rw::CloseWindow);
}

bool BrowseManager::rowsStand(const std::string& search) {
  if (!filled_ || !view_->isOpen()) return false;
  const Filled& f = *filled_;
  if (f.order != order_ || f.search != search || f.today != rt::today() ||
      f.owner != primary_.access().file().newRecordOwner() ||
      !sameValues(f.range, rangeValues(orders_[order_ - 1].settings)) ||
      !sameValues(f.inputs, view_->filterInputs()))
    return false;
  // A stamp that cannot be taken says nothing: the rows are read again, and that read says
  // what is wrong.
  rt::store::View::Stamp now;
  return view_->stamp(&now) == rt::store::kNoError && now == f.stamp;
}

bool BrowseManager::reloadLastRow(const std::vector<Row>& rows) {
  if (rows.empty()) return true;
  // A row gone since is left as read.
  const rt::store::ErrorCode code = view_->reget({{}, rows.back().primary, rows.back().secondary});
  if (code == rt::store::kNoError || code == rt::store::kRecordNotFound) return true;
  failRead(Msg::kRetrievalError, view_->lastError());
  return false;
}

void BrowseManager::fill(rt::store::Position target, std::size_t fallback) {
  OrderState& order = orders_[order_ - 1];
  if (!view_->isOpen()) {
    if (primary_.access().use() != kDone) {
      failed_ = true;
      window_.window().post(rw::CloseWindow);
      return;
    }
    if (view_->open() != rt::store::kNoError)
      return failRead(Msg::kRetrievalError, view_->lastError());
  }
  if (rowsStand(order.search)) return keepRows(target, fallback);

  rt::BusyCursor busy;
  filled_.reset();
  view_->setOrder(order.settings.key);
  if (!order.settings.appended.empty() &&
      view_->appendOrder(order.settings.appended) != rt::store::kNoError)
    return failRead(Msg::kViewOpenError, view_->lastError());
  applyRange(order.settings);
  std::vector<rt::expr::Value> range = rangeValues(order.settings);
  if (!applyFilter(order)) {
    failed_ = true;
    window_.window().post(rw::CloseWindow);
    return;
  }
  rt::store::DataFile& file = primary_.access().file();
  Filled read{
      order_, range, order.search, view_->filterInputs(), rt::today(), file.newRecordOwner(), {}};
  // Taken before the read: a write while it reads shows at the next fill.
  const bool stamped = view_->stamp(&read.stamp) == rt::store::kNoError;

  const bool step = order.settings.locator == LocatorKind::Step;
  const auto& keyFields = keyComponents(file.layout(), order.settings.key);
  const int stepField = order.settings.locatorField > 0 ? order.settings.locatorField
                        : keyFields.empty()             ? 0
                                                        : keyFields.front();
  // The texts are made only for the rows a host shows.
  // The rows are read aside and taken only when the whole view was read: a read that fails
  // halfway leaves the list, its rows and its highlight as they were, all of a piece.
  // Room for as many rows as the larger of the last two fills: a search taken back brings
  // them again, and rows that outgrow their room are copied over while the file is being
  // read. A list that stays small forgets the room a larger one took.
  const std::size_t roomRows = std::max(room_[0].rows, room_[1].rows);
  auto cells =
      std::make_shared<BrowseCells>(columns_, roomRows, std::max(room_[0].bytes, room_[1].bytes));
  decltype(rows_) rows;
  decltype(stepValues_) stepValues;
  rows.reserve(roomRows);
  if (step) stepValues.reserve(roomRows);
  const RecordBuffer& record = file.buffer();
  // The search, where the list tests it, on each row the view lets through: as its condition
  // would in the view's filter, without making the field's text.
  const bool searching = searchedHere(order.settings) && !order.search.empty();
  const std::string search = searching ? rt::upper(order.search) : std::string();
  const int searchField = order.settings.locatorField;
  const std::size_t searchWidth = searching ? file.layout().field(searchField).size : 0;
  SearchTest test(search);
  // The texts as SQLite holds each row, with their lengths: the cells take them from there,
  // not through the record buffers, and need not look for where they end.
  std::vector<const std::uint32_t*> lengths;
  std::vector<const char* const*> texts;
  // Only a step locator reads the rows' texts from the buffers, or a text the view does not
  // hand over.
  bool buffers = step;
  for (const BrowseColumn& c : settings_.columns) {
    const bool joined =
        settings_.join.file != nullptr && c.record == &settings_.join.file->buffer();
    const bool read = c.memo < 0 && (c.record == &record || joined);
    lengths.push_back(read ? view_->textLength(c.field, joined) : nullptr);
    texts.push_back(read ? view_->textData(c.field, joined) : nullptr);
    if (read && texts.back() == nullptr &&
        c.record->layout().field(c.field).type == rt::store::FieldType::String)
      buffers = true;
  }
  const BrowseCells::Sources sources = cells->sources(settings_.columns, lengths, texts);
  const std::uint32_t* searchLength = searching ? view_->textLength(searchField) : nullptr;
  const char* const* searchText = searching ? view_->textData(searchField) : nullptr;
  if (searching && searchText == nullptr) buffers = true;
  const rt::store::ErrorCode code = view_->readToEnd(
      [&] {
        if (searching && !test(searchText != nullptr ? std::string_view(*searchText, *searchLength)
                                                     : record.text(searchField),
                               searchWidth))
          return;
        rows.push_back({view_->position().primary, view_->position().secondary});
        cells->addRow(sources);
        if (step)
          stepValues.push_back(stepField > 0 ? stepValueOf(record, stepField) : std::string());
      },
      buffers);
  if (code != rt::store::kNoError) return failRead(Msg::kRetrievalError, view_->lastError());
  // The buffers hold the last row as a whole-record read leaves them.
  if (!reloadLastRow(rows)) return;
  rows_ = std::move(rows);
  stepValues_ = std::move(stepValues);
  filledRange_ = std::move(range);
  stepOnDate_ = stepField > 0 && file.layout().field(stepField).type == rt::store::FieldType::Date;
  if (stamped) filled_ = std::move(read);
  room_[1] = room_[0];
  room_[0] = {rows_.size(), cells->byteCount()};
  fit(rows_);
  fit(stepValues_);
  cells->fit();
  showRows(std::move(cells), target, fallback);
}

void BrowseManager::keepRows(rt::store::Position target, std::size_t fallback) {
  if (!reloadLastRow(rows_)) return;
  showRows(nullptr, target, fallback);
}

void BrowseManager::showRows(std::shared_ptr<BrowseCells> shown, rt::store::Position target,
                             std::size_t fallback) {
  rw::ControlState& list = window_.window().state(list_);
  if (shown) {
    cells_ = shown;
    auto rows = std::make_shared<rw::ListRows>();
    rows->source = std::move(shown);
    list.rows = std::move(rows);
  }
  highlight_ = rows_.empty() ? -1 : static_cast<int>(std::min(fallback, rows_.size() - 1));
  if (target != 0) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].primary == target) highlight_ = static_cast<int>(i);
  }
  list.selected = highlight_ + 1;
  copyColumnsToBuffer();
  setButtons();
  tellChanged();
}

int BrowseManager::narrowingColumn() const {
  if (order_ == 0 || !cells_) return -1;
  const BrowseOrder& o = orders_[order_ - 1].settings;
  if (!searchedHere(o)) return -1;
  const RecordBuffer& record = primary_.access().file().buffer();
  for (std::size_t c = 0; c < settings_.columns.size(); ++c) {
    const BrowseColumn& column = settings_.columns[c];
    if (column.record == &record && column.memo < 0 && column.field == o.locatorField)
      return static_cast<int>(c);
  }
  return -1;
}

void BrowseManager::narrowRows(std::size_t column) {
  OrderState& order = orders_[order_ - 1];
  const std::string search = rt::upper(order.search);
  const std::size_t width =
      primary_.access().file().layout().field(order.settings.locatorField).size;
  const rt::store::Position target = highlight_ >= 0 ? rows_[highlight_].primary : 0;
  const std::size_t fallback = highlight_ > 0 ? static_cast<std::size_t>(highlight_) : 0;
  auto cells = std::make_shared<BrowseCells>(*cells_, rows_.size());
  decltype(rows_) rows;
  decltype(stepValues_) stepValues;
  rows.reserve(rows_.size());
  SearchTest test(search);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!test(cells_->bytesOf(i, column), width)) continue;
    rows.push_back(rows_[i]);
    cells->addRowOf(*cells_, i);
    if (i < stepValues_.size()) stepValues.push_back(stepValues_[i]);
  }
  if (!reloadLastRow(rows)) return;
  rows_ = std::move(rows);
  fit(rows_);
  stepValues_ = std::move(stepValues);
  fit(stepValues_);
  filled_->search = order.search;
  cells->fit();
  showRows(std::move(cells), target, fallback);
}

void BrowseManager::copyColumnsToBuffer() {
  if (highlight_ >= 0 && cells_)
    cells_->copyRow(static_cast<std::size_t>(highlight_), settings_.columns);
}

void BrowseManager::setButtons() {
  rw::Window& w = window_.window();
  const bool rows = !rows_.empty();
  for (int button : {change_, delete_, viewButton_, print_})
    if (button != 0) w.state(button).disabled = !rows;
  if (select_ != 0) {
    rw::ControlState& s = w.state(select_);
    if (selecting_) {
      s.disabled = !rows;
      // Enter chooses the highlighted row while there is one.
      int& pressedByEnter = w.window().defaultButton;
      if (rows) {
        pressedByEnter = select_;
      } else if (pressedByEnter == select_) {
        pressedByEnter = 0;
      }
    } else {
      // Outside select mode the Select button is hidden and disabled.
      s.disabled = true;
      s.hidden = true;
    }
  }
}

void BrowseManager::showSearch() {
  if (order_ == 0) return;
  const OrderState& o = orders_[order_ - 1];
  if (o.settings.locator == LocatorKind::Filter && o.locatorControl != 0) {
    rw::ControlState& display = window_.window().state(o.locatorControl);
    display.value = shownSearch(display, o.search);
  }
}

void BrowseManager::moveHighlight(int row) {
  if (rows_.empty()) return;
  highlight_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
  window_.window().state(list_).selected = highlight_ + 1;
  copyColumnsToBuffer();
  tellChanged();
}

rt::store::ErrorCode BrowseManager::reload() {
  if (highlight_ < 0 || !view_) return rt::store::kNoError;
  // A released view opens again: the row is read whole, never left as the columns show it.
  if (!view_->isOpen()) {
    if (primary_.access().use() != kDone) return rt::store::kFileNotOpen;
    if (const rt::store::ErrorCode code = view_->open(); code != rt::store::kNoError) return code;
  }
  const Row& row = rows_[highlight_];
  return view_->reget({{}, row.primary, row.secondary});
}

bool BrowseManager::update() {
  if (failed_ || reload() == rt::store::kNoError) return true;
  // The file still stands on the last row the list read, another record: nothing may take
  // it for the one the user chose.
  primary_.access().throwError(Msg::kRecordGone, view_->lastError());
  refresh();
  return false;
}

void BrowseManager::kill() {
  // A record chosen in select mode is what the caller reads from the buffer; select() has
  // read it already, so this read fails only when it went in between.
  if (selecting_ && window_.response == kRequestCompleted) static_cast<void>(reload());
  if (view_) view_->close();
}

bool BrowseManager::takeEvent() {
  setUp();
  rw::Window& w = window_.window();
  const int field = w.field();
  if (field == 0 || failed_) return false;
  if (field == list_) {
    switch (w.event()) {
      case rw::NewSelection:
        moveHighlight(w.state(list_).selected - 1);
        if (w.keyCode() == rw::kKeyMouseLeft2) press(selecting_ ? select_ : change_);
        return false;
      case rw::AlertKey:
      case rw::PreAlertKey:
        return takeKey(w.keyCode(), w.keyText());
      default:
        return false;
    }
  }
  if (w.event() != rw::Accepted) return false;
  if (field == insert_) {
    ask(kInsertRequest);
  } else if (field == change_) {
    ask(kChangeRequest);
  } else if (field == delete_) {
    ask(kDeleteRequest);
  } else if (field == viewButton_) {
    ask(kViewRequest);
  } else if (field == select_ && selecting_) {
    select();
  }
  return false;
}

bool BrowseManager::takeKey(int key, const std::string& text) {
  switch (key) {
    case rw::kKeyInsert:
      press(insert_);
      return false;
    case rw::kKeyDelete:
      press(delete_);
      return false;
    case rw::kKeyCtrl + rw::kKeyEnter:
      press(change_);
      return false;
    case rw::kKeyShift + rw::kKeyEnter:
      press(viewButton_);
      return false;
    case rw::kKeyMouseRight:
    case rw::kKeyApps:
      openPopup();
      return false;
    case rw::kKeyBackspace:
      backspaceLocator();
      return false;
    default:
      break;
  }
  // A character typed: never with Ctrl, which makes a command of it.
  if ((key & rw::kKeyCtrl) != 0 || text.empty() || static_cast<unsigned char>(text[0]) < 0x20 ||
      text[0] == 0x7F)
    return false;
  const LocatorKind kind = order_ == 0 ? LocatorKind::None : orders_[order_ - 1].settings.locator;
  if (kind == LocatorKind::Filter) typeIntoLocator(text);
  if (kind == LocatorKind::Step) stepLocate(text);
  return false;
}

void BrowseManager::typeIntoLocator(const std::string& character) {
  OrderState& o = orders_[order_ - 1];
  // Characters beyond the locator's room are dropped.
  if (characterCount(o.search) + characterCount(character) > kLocatorSearchLimit) return;
  const std::string before = o.search;
  o.search += character;
  // Every row the new text matches, the old one matched: the rows shown hold them all, unless
  // something else changed since they were read.
  const int column = narrowingColumn();
  if (column >= 0 && rt::upper(o.search).find(rt::upper(before)) != std::string::npos &&
      rowsStand(before)) {
    narrowRows(static_cast<std::size_t>(column));
  } else {
    refreshAroundHighlight();
  }
  showSearch();
}

void BrowseManager::backspaceLocator() {
  if (order_ == 0) return;
  OrderState& o = orders_[order_ - 1];
  if (o.settings.locator != LocatorKind::Filter || o.search.empty()) return;
  o.search.erase(o.search.size() - lastCharacterLength(o.search));
  refreshAroundHighlight();
  showSearch();
}

void BrowseManager::stepLocate(const std::string& character) {
  // A typed character is no date: on a date field it finds nothing to move to.
  if (stepValues_.empty() || stepOnDate_) return;
  const std::string wanted = rt::foldKey(character);
  const std::string& here = stepValues_[highlight_];
  // The character the highlighted row already begins with leaves the highlight where it is.
  if (here.compare(0, wanted.size(), wanted) == 0) return;
  std::size_t row = 0;
  while (row + 1 < stepValues_.size() && stepValues_[row] < wanted) ++row;
  moveHighlight(static_cast<int>(row));
}

void BrowseManager::openPopup() {
  rw::Window& w = window_.window();
  struct Item {
    const char* text;
    int control;
    bool selectOnly;
  };
  // The commands in the menu's order; "-" separates the groups. The lists have no Query or
  // Toolbox commands, so those never show.
  const Item items[] = {
      {"&Insert", insert_, false},   {"&Change", change_, false}, {"&Delete", delete_, false},
      {"&View", viewButton_, false}, {"&Print", print_, false},   {"-", 0, false},
      {"&Select", select_, true},
  };
  rt::PopupMenu menu;
  menu.title = kBrowsePopupTitle;
  std::vector<int> controls;
  for (const Item& item : items) {
    if (item.text[0] == '-') {
      if (!menu.items.empty() && menu.items.back().text != "-") {
        menu.items.push_back({"-", false});
        controls.push_back(0);
      }
      continue;
    }
    if (item.control == 0 || (item.selectOnly && !selecting_)) continue;
    const rw::ControlState& s = w.state(item.control);
    menu.items.push_back({item.text, s.disabled || s.hidden});
    controls.push_back(item.control);
  }
  if (!menu.items.empty() && menu.items.back().text == "-") {
    menu.items.pop_back();
    controls.pop_back();
  }
  if (menu.items.empty()) return;
  w.publish();  // the highlight the right click moved shows under the menu
  const int chosen = rt::host().showPopup(menu);
  if (chosen >= 1 && chosen <= static_cast<int>(controls.size())) press(controls[chosen - 1]);
}

void BrowseManager::press(int control) {
  if (control == 0) return;
  const rw::ControlState& s = window_.window().state(control);
  if (s.disabled || s.hidden) return;
  window_.window().post(rw::Accepted, control);
}

void BrowseManager::prepareInsert() {
  RecordBuffer& rec = primary_.access().buffer();
  const BrowseOrder& o = orders_[order_ - 1].settings;
  const auto& components = keyComponents(rec.layout(), o.key);
  // A new record starts blank, memos too: nothing of the highlighted or last read record goes
  // into it. The file's defaults and number and the form's own values follow.
  rec.clear();
  // A record added from a range-limited list falls inside the range.
  for (const BrowseRange& r : o.range) {
    if (r.kind == BrowseRange::Kind::Between || !r.low) continue;
    if (r.component >= 0 && r.component < static_cast<int>(components.size()))
      store(rec, components[r.component], r.low());
  }
}

int BrowseManager::ask(int request) {
  setUp();
  if (order_ == 0) reset(true);
  const std::size_t place = highlight_ > 0 ? static_cast<std::size_t>(highlight_) : 0;
  rt::store::Position target = highlight_ >= 0 ? rows_[highlight_].primary : 0;
  int response = kRequestCancelled;
  bool call = settings_.askProcedure != 0;
  if (request == kInsertRequest) {
    prepareInsert();
    // The file's priming keeps what the list put in the buffer.
    if (call && primary_.access().primeRecord(true) != kDone) call = false;
  } else if (!window_.updateComponents()) {
    // The record is gone: no form for another, and the list that lost it has refilled.
    window_.window().window().focus = list_;
    return kRequestCancelled;
  }
  if (call) response = window_.runChild(settings_.askProcedure, request);
  if (response == kRequestCompleted) target = primary_.access().file().position();
  if (!failed_) fill(target, place);
  showSearch();
  window_.window().window().focus = list_;
  return response;
}

void BrowseManager::select() {
  // The caller takes the chosen record from the buffer: one gone meanwhile is not chosen.
  if (!update()) return;
  window_.response = kRequestCompleted;
  window_.window().post(rw::CloseWindow);
}

}  // namespace fw
