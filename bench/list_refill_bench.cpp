// How much one refill of a list costs over the plain read of the same rows.
//
//   crewledger-bench-list-refill [--regenerate] [--records N] [--runs N] [FOLDER]
//
// The training records of FOLDER/N (those of crewledger-bench-view, made here too when they are
// missing or with --regenerate) show in a real browse manager: a list window
// with the training list's columns (name, course, instructor, completion date through d17) in
// ORD:namekey order, with a filter locator on ORD:NAME. A keystroke ("a") refills the list
// through the search filter, a Backspace refills it without one. Each is timed against the
// plain read of the same rows: a view of the same file in the same order with the same filter
// (the search condition included), every row read into the record buffers, nothing formatted.
// Cold: the list window opens afresh (its file on a new connection) and the reference reads on
// a connection of its own; in both the whole list has been read once before the clock starts.
// Warm: one window stays open and the reference reads on the list's own connection. Prints the
// medians and, last, the medians of the runs' ratios (refill / plain read).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/browse_search.h"
#include "framework/window_controller.h"
#include "runtime/headless_host.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"
#include "runtime/text.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
using bench::Clock;
using dict::FileId;

constexpr const char* kSearch = "a";

// The training list: the member hub's columns, the search display and a close button.
constexpr const char* kListWindow = R"(module bench$refill
window TrainingList
  title "Training Records"
  at 0 0 420 260
  control 1 list ?BROWSE:1
    at 2 16 416 220
    format "120L(2)|M~Name~@s40@120L(2)|M~Course~@s30@100L(2)|M~Instructor~@s30@60R(2)|M~Completed~@d17@"
  control 2 string ?FILTERENTRY:1
    at 2 240 120 10
  control 3 button ?Close
    text "&Close"
end
)";

const rw::WindowStructure& listStructure() {
  static const std::vector<rw::WindowStructure> parsed = [] {
    std::vector<rw::WindowStructure> out;
    std::string error;
    if (!rw::parseStructures("bench$refill", kListWindow, &out, &error)) {
      std::fprintf(stderr, "list window: %s\n", error.c_str());
      std::exit(1);
    }
    return out;
  }();
  return parsed.front();
}

fw::BrowseSettings trainingList() {
  fw::BrowseSettings s;
  s.orders = {fw::BrowseOrder::filterLocator(ord::namekey, "?FILTERENTRY:1", ord::NAME)};
  auto* rec = &dict::record(FileId::Orders);
  s.columns = {
      {rec, ord::NAME}, {rec, ord::TRANINIG}, {rec, ord::INSTRUCTOR}, {rec, ord::FOLLOWUP}};
  s.askProcedure = 0;
  return s;
}

// The list procedure, driven by hand: opened, fed keys, closed.
class TrainingList : public fw::WindowController {
 public:
  TrainingList()
      : WindowController("BenchTrainingList", listStructure(),
                         {&dict::threadData().threadRequest, &dict::threadData().threadResponse,
                          &dict::threadData().threadVcrRequest}) {
    buttons.push_back({window().control("?Close"), 1});
    addFile(dict::relate(FileId::Orders));
    browse = std::make_unique<fw::BrowseManager>(*this, dict::relate(FileId::Orders),
                                                 trainingList(), dict::threadData().scope);
    if (init() != kContinue) {
      std::fprintf(stderr, "the list window did not open\n");
      std::exit(1);
    }
    pump();
  }
  ~TrainingList() override { kill(); }

  void pump() {
    while (window().accept())
      if (takeEvent() == kExitLoop) return;
  }
  // One key pressed in the list, up to the list shown again.
  void key(int code, const std::string& text) {
    rw::Input in;
    in.kind = rw::Input::Kind::Key;
    in.window = window().id();
    in.control = 1;
    in.key = code;
    in.text = text;
    if (!rw::deliver(in)) {
      std::fprintf(stderr, "the list window took no key\n");
      std::exit(1);
    }
    pump();
  }
  std::size_t rows() const { return browse->rowCount(); }

  std::unique_ptr<fw::BrowseManager> browse;
};

// The reference: a view of the same file in the same order with the same filter, read through
// into the record buffers, nothing more.
class PlainRead {
 public:
  explicit PlainRead(rt::store::DataFile& file) : scope_({&file.buffer()}), view_(file) {
    view_.setOrder(ord::namekey);
    if (view_.open() != rt::store::kNoError) die();
  }
  std::size_t read(const std::string& search) {
    const std::string text =
        search.empty() ? std::string() : fw::searchCondition("ORD:NAME", true, search.size());
    const fw::SearchScope scope(scope_, rt::upper(search));
    if (view_.setFilter(text, scope) != rt::store::kNoError) die();
    view_.setStart();
    std::size_t rows = 0;
    rt::store::ErrorCode code;
    while ((code = view_.next()) == rt::store::kNoError) ++rows;
    if (code != rt::store::kRecordNotAvailable) die();
    return rows;
  }

 private:
  [[noreturn]] void die() {
    std::fprintf(stderr, "plain read: %s\n", view_.lastError().errorTextWithCode().c_str());
    std::exit(1);
  }
  rt::store::RecordScope scope_;  // the filter reads this file's own buffer
  rt::store::View view_;
};

// The timings of one kind of refill (first the list's, second the reference's) and its rows.
struct Series : bench::Series {
  std::size_t rows = 0;
};

void expectSameRows(std::size_t list, std::size_t plain, const char* what) {
  if (list == plain) return;
  std::fprintf(stderr, "%s: the list shows %zu rows, the plain read read %zu\n", what, list, plain);
  std::exit(1);
}

// One run: a keystroke and a Backspace, each against its plain read, the first of each pair
// alternating with the run. Cold runs open the window and the reference's connection afresh
// (`warmList` is then null: with no other window open the list's file opens anew).
void run(int index, TrainingList* warmList, Series& typed, Series& erased) {
  const bool cold = warmList == nullptr;
  std::unique_ptr<TrainingList> ownList;
  std::unique_ptr<rt::store::DataFile> ownFile;
  if (cold) {
    ownList = std::make_unique<TrainingList>();
    ownFile = std::make_unique<rt::store::DataFile>(dict::layoutOf(FileId::Orders), "ORDERS.IXD");
    if (ownFile->open(rt::store::OpenMode::ReadWrite) != rt::store::kNoError) {
      std::fprintf(stderr, "ORDERS.IXD: %s\n", ownFile->lastError().errorTextWithCode().c_str());
      std::exit(1);
    }
  }
  TrainingList& list = cold ? *ownList : *warmList;
  PlainRead plain(cold ? *ownFile : dict::access(FileId::Orders).file());
  if (cold) plain.read("");  // as the window's first fill

  auto one = [&](bool typing, Series& series) {
    double refillMs = 0, plainMs = 0;
    std::size_t plainRows = 0;
    const auto timeRefill = [&] {
      const auto start = Clock::now();
      if (typing)
        list.key(rw::keyOfCharacter(kSearch[0]), kSearch);
      else
        list.key(rw::kKeyBackspace, {});
      refillMs = bench::msSince(start);
    };
    const auto timePlain = [&] {
      const auto start = Clock::now();
      plainRows = plain.read(typing ? kSearch : "");
      plainMs = bench::msSince(start);
    };
    bench::inTurns(index, timeRefill, timePlain);
    expectSameRows(list.rows(), plainRows, typing ? "keystroke" : "backspace");
    series.rows = plainRows;
    series.add(refillMs, plainMs);
  };
  one(true, typed);
  one(false, erased);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 100000;
  options.runs = 21;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  const int runs = options.runs;
  bench::enterTrainingRecords(options);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    Series typed[2], erased[2];  // [0] cold, [1] warm
    for (int i = 0; i < runs; ++i) run(i, nullptr, typed[0], erased[0]);
    TrainingList warmList;
    std::printf("%zu training records in the list, ORD:namekey order, search \"%s\" on ORD:NAME\n",
                warmList.rows(), kSearch);
    Series notCounted;
    run(1, &warmList, notCounted, notCounted);
    for (int i = 0; i < runs; ++i) run(i, &warmList, typed[1], erased[1]);
    struct Line {
      const char* what;
      const Series* s;
    };
    const Line lines[] = {{"keystroke \"a\"", typed}, {"Backspace (no search)", erased}};
    std::printf("%d runs of each, in turns; medians in ms:\n", runs);
    std::printf("%-24s %8s %11s %9s %11s %9s\n", "", "rows", "cold refill", "plain", "warm refill",
                "plain");
    for (const Line& l : lines) {
      const bench::Medians cold = bench::medians(l.s[0]), warm = bench::medians(l.s[1]);
      std::printf("%-24s %8zu %11.1f %9.1f %11.1f %9.1f\n", l.what, l.s[1].rows, cold.first,
                  cold.second, warm.first, warm.second);
    }
    std::printf("refill / plain read, the median of the runs' ratios:\n");
    for (const Line& l : lines)
      std::printf("  %-24s cold %.2f  warm %.2f\n", l.what, bench::median(l.s[0].ratio),
                  bench::median(l.s[1].ratio));
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
