// How much a report's record process and page layout cost over plain SQLite reading the same
// records, and how much memory the finished page model holds.
//
//   crewledger-bench-report [--regenerate] [--records N] [--runs N] [FOLDER]
//
// Fills FOLDER/courses-N (FOLDER defaults to ./crewledger-bench-data, N to 10000) with a
// courses file of N courses when it has none yet. Then runs the course list report (its record
// process reading the course name alone, with the text step, its bound course name, one detail
// per record, the pages closed into the model) and, in turns with it, the SELECT of the same
// courses in the same order reading the column the report prints; and, as the earlier reference, a
// plain view of the file in the same key order. The least a report of this design does (the
// SELECT with each course's position, each name printed as it is stepped) is timed in turns with
// the same SELECT too, to show what the position and the printing cost alone. Cold runs open the
// file afresh for each run; warm runs share one open file. Prints the memory of the page model,
// the medians and, last, the median of the runs' time ratios to the SELECT.
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "framework/record_process.h"
#include "runtime/clock.h"
#include "runtime/headless_host.h"
#include "runtime/picture.h"
#include "runtime/report/page.h"
#include "runtime/report/report.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"
#include "runtime/text.h"

namespace {

using namespace rt::store;
using bench::Clock;
using bench::die;
using bench::fail;
using dict::FileId;
using rt::report::PageModel;

constexpr int kCourse = dict::cou1::COURSES;
constexpr int kOrder = dict::cou1::keycourses;

// The n-th course (from 0): a topic at a place, in one of its groups; no two alike.
std::string courseName(int n) {
  const auto titles = bench::courseTitles();
  const auto cities = bench::cities();
  const int topics = static_cast<int>(titles.size());
  const int places = static_cast<int>(cities.size());
  return std::string(titles[n % topics]) + " - " + cities[(n / topics) % places] + " group " +
         std::to_string(n / (topics * places) + 1);
}

// COURSES.IXD in `folder` with `records` courses, added in no order of their names.
void generate(const std::filesystem::path& folder, int records) {
  std::printf("Generating %d courses in %s ...\n", records, folder.c_str());
  std::filesystem::create_directories(folder);
  bench::removeDataFiles(folder, {"COURSES.IXD"});
  std::vector<int> plan(static_cast<std::size_t>(records));
  for (int n = 0; n < records; ++n) plan[n] = n;
  std::shuffle(plan.begin(), plan.end(), std::mt19937(1801));

  DataFile courses(dict::layoutOf(FileId::Courses), (folder / "COURSES.IXD").string());
  if (courses.create() != kNoError || courses.open(OpenMode::ReadWrite) != kNoError)
    die("COURSES.IXD", courses.lastError());
  if (courses.begin(60) != kNoError) die("begin", courses.lastError());
  int written = 0;
  for (const int n : plan) {
    RecordBuffer& b = courses.buffer();
    b.clear();
    b.setText(kCourse, courseName(n));
    if (courses.add() != kNoError) die("add course", courses.lastError());
    bench::commitEvery(courses, ++written);
  }
  if (courses.commit() != kNoError) die("commit", courses.lastError());
}

std::string stamp(const char* picture, std::int32_t value) {
  const auto parsed = rt::Picture::parse(picture);
  return parsed ? rt::format(*parsed, value) : std::string();
}

struct ReportRun {
  std::shared_ptr<const PageModel> pages;
  int records = 0;
};

// The course name bound as the course list report binds it.
void bindCourse(rt::report::Report& report) {
  const RecordBuffer& record = dict::record(FileId::Courses);
  if (!report.bind("?COU1:COURSES",
                   [&record] { return std::string(rt::clip(record.text(kCourse))); }))
    fail("the course list report has no ?COU1:COURSES");
}

// A run's start, with the footers' stamps.
void openWithStamps(rt::report::Report& report, const std::string& date, const std::string& time) {
  report.open();
  (void)report.setText("?REPORTDATESTAMP:2", date);
  (void)report.setText("?REPORTTIMESTAMP:2", time);
}

// The course list report as its report manager runs it, without the window: the record
// process reads the first record, the report opens with its stamps, then each record prints
// its detail and the next is read; at the end the pages close into the model.
ReportRun runReport(const rt::report::ReportStructure& structure, const std::string& date,
                    const std::string& time) {
  fw::FileRelationManager& file = dict::relate(FileId::Courses);
  fw::StepString step;
  fw::RecordProcess process(file, kOrder, kCourse, step);
  process.setFields({kCourse});  // as the list report: the name is all its run reads
  std::string percentShown;
  process.shown = [&percentShown](int percent) { percentShown = fw::percentText(percent); };
  rt::report::Report report(structure);
  bindCourse(report);
  file.setQuickScan(true, true);
  ErrorCode code = process.start();
  if (code == kNoError) code = process.next();
  if (code != kNoError) die("record process", process.lastError());
  openWithStamps(report, date, time);
  do {
    report.printDetail();
    code = process.next();
  } while (code == kNoError);
  if (code != kRecordNotAvailable) die("record process", process.lastError());
  ReportRun run{report.close(), process.recordsProcessed};
  process.view().close();
  return run;
}

// The least a report of this design does: one SELECT of the courses in order with each one's
// position (which a report's record process keeps, as every read of the file does), each name
// put into the record buffer and printed as it is stepped; no view, no chunks, no record
// process. What it costs over the SELECT is the position and the printing alone.
constexpr const char* kLeastSql =
    "SELECT \"_ID\", \"COURSES\" FROM \"COURSES\" WHERE \"_RESERVED\" = 0 ORDER BY \"_COURSES\", "
    "\"_ID\"";

ReportRun runLeast(const rt::report::ReportStructure& structure, const std::string& date,
                   const std::string& time) {
  rt::report::Report report(structure);
  bindCourse(report);
  RecordBuffer& record = dict::record(FileId::Courses);
  sqlite3* db = dict::file(FileId::Courses).connection();
  Statement st;
  if (st.prepare(db, kLeastSql) != SQLITE_OK) fail(std::string("prepare: ") + sqlite3_errmsg(db));
  openWithStamps(report, date, time);
  int rows = 0;
  Position last = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    last = sqlite3_column_int64(st.get(), 0);
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
    record.setText(kCourse,
                   std::string_view(name ? name : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1))));
    report.printDetail();
    ++rows;
  }
  if (rc != SQLITE_DONE) fail(std::string("step: ") + sqlite3_errmsg(db));
  // The position is used, so the compiler cannot drop its read.
  if (last == 0 && rows > 0) fail("a course without a position");
  return {report.close(), rows};
}

// The same records through a view of the same file in the same order, every one read into the
// record buffer, nothing else.
int readView() {
  View view(dict::file(FileId::Courses));
  view.setOrder(kOrder);
  if (view.open() != kNoError) die("view", view.lastError());
  int rows = 0;
  ErrorCode code;
  while ((code = view.next()) == kNoError) ++rows;
  if (code != kRecordNotAvailable) die("view read", view.lastError());
  view.close();
  return rows;
}

// The reference: the courses a report of them prints, in the report's order, as one plain
// SELECT on a connection the file's own code opened (the same page cache and settings), every
// row stepped and the printed column read as text. The names go to `names` when given.
constexpr const char* kPlainSql =
    "SELECT \"COURSES\" FROM \"COURSES\" WHERE \"_RESERVED\" = 0 ORDER BY \"_COURSES\", \"_ID\"";

int readPlain(sqlite3* db, std::vector<std::string>* names = nullptr) {
  Statement st;
  if (st.prepare(db, kPlainSql) != SQLITE_OK) fail(std::string("prepare: ") + sqlite3_errmsg(db));
  int rows = 0;
  std::size_t bytes = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0));
    bytes += n + (t != nullptr);
    if (names) names->emplace_back(t ? t : "", n);
    ++rows;
  }
  if (rc != SQLITE_DONE) fail(std::string("step: ") + sqlite3_errmsg(db));
  // The bytes are used, so the compiler cannot drop the column reads.
  if (bytes == 0 && rows > 0) std::fprintf(stderr, "no column was read\n");
  return rows;
}

// The course names in the view's order, to check what the report printed.
std::vector<std::string> namesInOrder() {
  View view(dict::file(FileId::Courses));
  view.setOrder(kOrder);
  if (view.open() != kNoError) die("view", view.lastError());
  std::vector<std::string> names;
  while (view.next() == kNoError)
    names.emplace_back(rt::clip(dict::record(FileId::Courses).text(kCourse)));
  return names;
}

// True when the model's texts, page after page, hold every name in that order.
bool printsInOrder(const PageModel& model, const std::vector<std::string>& names) {
  std::size_t next = 0;
  for (const auto& page : model.pages)
    for (const auto& text : page.texts)
      if (next < names.size() && text.text == names[next]) ++next;
  return next == names.size();
}

// Heap memory the model's own vectors and strings hold: a vector its capacity times its
// element's size, a string its capacity and terminator once it outgrows the inline buffer.
// What the allocator adds to each block is not counted.
struct ModelMemory {
  std::size_t total = 0;
  std::size_t texts = 0;        // the page texts' vectors, at capacity
  std::size_t textStrings = 0;  // their strings
  std::size_t spare = 0;        // capacity beyond size, in all vectors
};

const std::size_t kInlineCapacity = std::string().capacity();

std::size_t heapOf(const std::string& s) {
  return s.capacity() > kInlineCapacity ? s.capacity() + 1 : 0;
}

template <class T>
std::size_t heapOf(const std::vector<T>& v, ModelMemory& m) {
  m.spare += (v.capacity() - v.size()) * sizeof(T);
  return v.capacity() * sizeof(T);
}

ModelMemory memoryOf(const PageModel& model) {
  ModelMemory m;
  std::size_t total = sizeof(PageModel) + heapOf(model.title) + heapOf(model.fonts, m);
  for (const auto& font : model.fonts) total += heapOf(font.name);
  total += heapOf(model.pages, m);
  for (const auto& page : model.pages) {
    m.texts += heapOf(page.texts, m);
    for (const auto& text : page.texts) m.textStrings += heapOf(text.text);
    total += heapOf(page.lines, m) + heapOf(page.boxes, m) + heapOf(page.images, m);
    for (const auto& image : page.images) total += heapOf(image.path);
  }
  m.total = total + m.texts + m.textStrings;
  return m;
}

// What the allocator hands back when the model goes: its blocks with the allocator's own
// headers, a check on the count above.
std::size_t bytesFreedBy(std::shared_ptr<const PageModel>& model) {
  const std::size_t before = mallinfo2().uordblks;
  model.reset();
  const std::size_t after = mallinfo2().uordblks;
  return before > after ? before - after : 0;
}

// What the report is timed against.
enum class Reference { Select, View };
// What is timed against it: the report, or the least a report of its design does (runLeast).
enum class Measured { Report, Least };

// The report and a reference read in turns, the first of each pair alternating, after one run
// of each that is not counted. Cold: the file is opened afresh (a new connection) before each
// run's clock starts and closed after it; warm: it stays open for all runs.
bench::Medians measure(const rt::report::ReportStructure& structure, const std::string& date,
                       const std::string& time, Reference reference, bool cold, int runs,
                       int records, Measured measured = Measured::Report) {
  fw::FileRelationManager& file = dict::relate(FileId::Courses);
  const auto openFile = [&] {
    file.open();
    if (file.access().use() != fw::kDone)
      die("COURSES.IXD", dict::file(FileId::Courses).lastError());
  };
  if (!cold) openFile();
  const auto timed = [&](bool report) {
    if (cold) openFile();
    ReportRun run;  // its pages go after the clock stops
    const auto start = Clock::now();
    int read = 0;
    if (report) {
      run = measured == Measured::Report ? runReport(structure, date, time)
                                         : runLeast(structure, date, time);
      read = run.records;
    } else if (reference == Reference::View) {
      read = readView();
    } else {
      read = readPlain(dict::file(FileId::Courses).connection());
    }
    const double ms = bench::msSince(start);
    if (cold) file.close();
    if (read != records)
      fail("a run read " + std::to_string(read) + " records, not " + std::to_string(records));
    return ms;
  };
  const bench::Series series = bench::timeInTurns(
      runs, [&] { return timed(true); }, [&] { return timed(false); });
  if (!cold) file.close();
  return bench::medians(series);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 10000;
  options.runs = 21;
  if (!bench::parseOptions(argc, argv, 2, &options)) return 2;
  const int records = options.records, runs = options.runs;
  const std::filesystem::path folder =
      std::filesystem::absolute(options.folder / ("courses-" + std::to_string(records)));
  if (options.regenerate || !std::filesystem::exists(folder / "COURSES.IXD"))
    generate(folder, records);
  // The thread's files are found in the working folder, as the program's are.
  std::filesystem::current_path(folder);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  const auto* structure = rt::report::findReport("crewledger$crewledger004", "P7$REPORT");
  if (structure == nullptr) fail("the program has no course list report");
  const rt::ClockReading now = rt::readClock();
  const std::string date = stamp("D17", now.day), time = stamp("T7", now.time);

  // One run checked and measured outside the clock: every course printed, in the view's order.
  fw::FileRelationManager& file = dict::relate(FileId::Courses);
  file.open();
  if (file.access().use() != fw::kDone) die("COURSES.IXD", dict::file(FileId::Courses).lastError());
  const std::vector<std::string> names = namesInOrder();
  if (static_cast<int>(names.size()) != records)
    fail("COURSES.IXD holds " + std::to_string(names.size()) + " courses; try --regenerate");
  std::vector<std::string> plainNames;
  (void)readPlain(dict::file(FileId::Courses).connection(), &plainNames);
  if (plainNames != names)
    fail("the SELECT reads other courses than the view, or in another order");
  const std::string plan = bench::planOf(dict::file(FileId::Courses).connection(), kPlainSql);
  ReportRun run = runReport(*structure, date, time);
  ReportRun least = runLeast(*structure, date, time);
  file.close();
  if (!run.pages || !printsInOrder(*run.pages, names))
    fail("the report did not print every course in the view's order");
  if (!least.pages || !printsInOrder(*least.pages, names))
    fail("the least report did not print every course in the view's order");
  least.pages.reset();
  const ModelMemory memory = memoryOf(*run.pages);
  const std::size_t pages = run.pages->pages.size();
  std::size_t texts = 0;
  for (const auto& page : run.pages->pages) texts += page.texts.size();
  const std::size_t freed = bytesFreedBy(run.pages);

  std::printf(
      "%d courses in cou1:keycourses order; the course list report prints %zu pages, "
      "%zu texts\n",
      records, pages, texts);
  std::printf(
      "page model: %.1f KiB, %.0f bytes a page (vectors at capacity: the texts %.1f KiB, "
      "their strings %.1f KiB, unused capacity %.1f KiB); the allocator freed %.1f KiB\n",
      memory.total / 1024.0, static_cast<double>(memory.total) / pages, memory.texts / 1024.0,
      memory.textStrings / 1024.0, memory.spare / 1024.0, freed / 1024.0);

  std::printf("plain SELECT: %s\n  plan: %s\n", kPlainSql, plan.c_str());

  const bench::Medians coldView =
      measure(*structure, date, time, Reference::View, true, runs, records);
  const bench::Medians warmView =
      measure(*structure, date, time, Reference::View, false, runs, records);
  const bench::Medians cold =
      measure(*structure, date, time, Reference::Select, true, runs, records);
  const bench::Medians warm =
      measure(*structure, date, time, Reference::Select, false, runs, records);
  const bench::Medians coldLeast =
      measure(*structure, date, time, Reference::Select, true, runs, records, Measured::Least);
  const bench::Medians warmLeast =
      measure(*structure, date, time, Reference::Select, false, runs, records, Measured::Least);
  std::printf("%d runs of each, in turns with each reference; medians in ms:\n", runs);
  std::printf("%-6s %9s %9s %9s %9s %9s %9s\n", "", "report", "SELECT", "report", "view", "least",
              "SELECT");
  std::printf("%-6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", "cold", cold.first, cold.second,
              coldView.first, coldView.second, coldLeast.first, coldLeast.second);
  std::printf("%-6s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", "warm", warm.first, warm.second,
              warmView.first, warmView.second, warmLeast.first, warmLeast.second);
  std::printf("report / plain view read, the median of the runs' ratios (earlier reference):\n");
  std::printf("  cold %.2f  warm %.2f\n", coldView.ratio, warmView.ratio);
  std::printf(
      "the least a report of this design does (the SELECT with each course's position, each name "
      "printed as it is stepped) / plain SELECT:\n");
  std::printf("  cold %.2f  warm %.2f\n", coldLeast.ratio, warmLeast.ratio);
  std::printf("report / plain SELECT, the median of the runs' ratios (goal 1.5 or below):\n");
  std::printf("  cold %.2f  warm %.2f\n", cold.ratio, warm.ratio);
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
