// How much filling the exercises' two lists costs over reading the same rows.
//
//   crewledger-bench-exercise-lists [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/exercises-N holds N participations (100,000 by default) spread over N / 20 exercises
// (5,000), made here when missing or with --regenerate. Two real browse managers, with the
// exercise list's and the participant list's own settings on their real window structures,
// fill: the exercise list with every exercise in name order, the participant list with the
// participants of one exercise (its filter on the name in the Exercise buffer), the exercise
// taken in turn from across the file.
//
// The exercise list is timed against the plain read of the same view (same order, every row
// read into the record buffers). The participant list is timed against plain SQLite: the
// SELECT of that exercise's rows through the key of the exercise's name, in the list's order,
// with the list's columns, stepped to its end with every column read. Cold: the list's window
// opens afresh before the clock starts (its file on a new connection, its first fill finding
// no exercise) and the SELECT reads on a connection of its own, prepared the same way. Warm:
// one window stays open and the SELECT, prepared once, reads on the list's connection. The
// former reference, the plain read of the list's view, follows on a second line. Runs go in
// turns; prints the medians and, last, the medians of the runs' ratios (fill / SELECT).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "exercises/list_settings.h"
#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/store/sqlite.h"
#include "runtime/store/view.h"
#include "runtime/text.h"

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
using dict::FileId;
using rt::store::DataFile;
using rt::store::kNoError;

constexpr int kParticipationsPerExercise = 20;

std::string exerciseName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Exercise %05d", n);
  return name;
}

void generate(const std::filesystem::path& folder, int records) {
  const int exercises = records / kParticipationsPerExercise;
  std::printf("Generating %d exercises and %d participations in %s ...\n", exercises, records,
              folder.c_str());
  std::filesystem::create_directories(folder);
  bench::removeDataFiles(folder, {"EXERCISE.IXD", "PATIC.IXD"});
  std::mt19937 random(1801);
  const auto cities = bench::cities();
  DataFile file(dict::layoutOf(FileId::Exercise), (folder / "EXERCISE.IXD").string());
  bench::openForWriting(file, "EXERCISE.IXD");
  if (file.begin(60) != kNoError) bench::die("begin", file.lastError());
  for (int n = 1; n <= exercises; ++n) {
    auto& b = file.buffer();
    b.clear();
    b.setText(exe::NAME, exerciseName(n));
    b.setDate(exe::DATE, rt::dayNumber(2012, 1, 1) + static_cast<int>(random() % 4500));
    b.setText(exe::ASSET, cities[random() % cities.size()]);
    b.setText(exe::TYPE, "Field exercise");
    b.setText(exe::COORDINATOR, "Coordinator " + std::to_string(random() % 40));
    if (file.add() != kNoError) bench::die("add exercise", file.lastError());
    bench::commitEvery(file, n);
  }
  if (file.commit() != kNoError) bench::die("commit", file.lastError());

  DataFile participations(dict::layoutOf(FileId::Patic), (folder / "PATIC.IXD").string());
  bench::openForWriting(participations, "PATIC.IXD");
  if (participations.begin(60) != kNoError) bench::die("begin", participations.lastError());
  for (int n = 1; n <= records; ++n) {
    auto& b = participations.buffer();
    b.clear();
    // Entered in no order of exercise.
    b.setText(pat::EXNAME, exerciseName(1 + static_cast<int>(random() % exercises)));
    b.setText(pat::NAME, "Member " + std::to_string(random() % 5000));
    b.setText(pat::LASTNAME, "First");
    b.setText(pat::POSITION, "Responder");
    b.setNumber(pat::CUSNUMBER, 1 + static_cast<int>(random() % 5000));
    if (participations.add() != kNoError)
      bench::die("add participation", participations.lastError());
    bench::commitEvery(participations, n);
  }
  if (participations.commit() != kNoError) bench::die("commit", participations.lastError());
}

// A list on its real window structure, filled by its browse manager at each reset.
class List : public fw::WindowController {
 public:
  List(std::string_view label, fw::BrowseSettings settings, FileId file)
      : WindowController("BenchExerciseList", "crewledger$crewledger001", label,
                         {&dict::threadData().threadRequest, &dict::threadData().threadResponse,
                          &dict::threadData().threadVcrRequest}) {
    addFile(dict::relate(file));
    browse = std::make_unique<fw::BrowseManager>(*this, dict::relate(file), std::move(settings),
                                                 dict::threadData().scope);
    if (init() != kContinue) bench::fail("the list window did not open");
  }
  ~List() override { kill(); }
  std::size_t fill() {
    browse->reset(true);
    return browse->rowCount();
  }
  std::unique_ptr<fw::BrowseManager> browse;
};

// The same view as a list's, read through.
std::size_t plainRead(DataFile& file, int key, const std::string& filter) {
  rt::store::View view(file);
  view.setOrder(key);
  if (view.open() != kNoError) bench::die("view", view.lastError());
  if (view.setFilter(filter, dict::threadData().scope) != kNoError)
    bench::die("filter", view.lastError());
  view.setStart();
  std::size_t rows = 0;
  rt::store::ErrorCode code;
  while ((code = view.next()) == kNoError) ++rows;
  if (code != rt::store::kRecordNotAvailable) bench::die("read", view.lastError());
  view.close();
  return rows;
}

// One exercise's participations as the participant list shows them, in its order (last name,
// date, then as added), found through Pat:keynames: the folded name leads the key, and the name
// itself is compared as the list's filter compares it.
constexpr const char* kParticipantsSql =
    "SELECT \"NAME\", \"LASTNAME\", \"TEAM\", \"EXTEAM\", \"DATE\", \"POSITION\", \"EXNAME\","
    " \"COMPANY\", \"EMAIL\" FROM \"PATIC\""
    " WHERE \"_RESERVED\" = 0 AND \"_EXNAME\" = ?1 AND \"EXNAME\" = ?2"
    " ORDER BY \"_NAME\", \"DATE\", \"_ID\"";
constexpr int kParticipantColumns = 9;
constexpr int kDateColumn = 4;

// Steps the SELECT for `exercise` on `file`'s connection (its kept statement) with every column
// read; the names of the rows in `names` when asked.
std::size_t indexedSelect(DataFile& file, const std::string& exercise,
                          std::vector<std::string>* names = nullptr) {
  sqlite3_stmt* st = file.statement(kParticipantsSql);
  if (st == nullptr) bench::die("prepare", file.lastError());
  const std::string folded = rt::foldKey(exercise);
  int rc = sqlite3_bind_text(st, 1, folded.data(), static_cast<int>(folded.size()), SQLITE_STATIC);
  if (rc == SQLITE_OK)
    rc =
        sqlite3_bind_text(st, 2, exercise.data(), static_cast<int>(exercise.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) bench::fail("bind: " + std::string(sqlite3_errstr(rc)));
  std::size_t rows = 0, bytes = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int c = 0; c < kParticipantColumns; ++c) {
      if (c == kDateColumn) {
        bytes += static_cast<std::size_t>(sqlite3_column_int64(st, c) & 1);
        continue;
      }
      const unsigned char* t = sqlite3_column_text(st, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c)) + (t != nullptr);
    }
    if (names)
      names->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    ++rows;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) bench::fail("step: " + std::string(sqlite3_errstr(rc)));
  if (rows > 0 && bytes == 0) bench::fail("the rows read were empty");
  return rows;
}

// SQLite's plan for a statement.
void printPlan(sqlite3* db, const char* sql) {
  std::printf("%s\n  plan: %s\n", sql, bench::planOf(db, sql).c_str());
}

// The participant list's window and the SELECT's connection, each made afresh (cold) or kept
// (warm), ready for a timed read of one exercise.
class ParticipantPair {
 public:
  explicit ParticipantPair(bool cold) : cold_(cold) {
    if (!cold_) open();
  }
  // The list's rows (its names as stored) after its last fill.
  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    rt::window::Window& w = list_->window();
    const auto& rows = w.state(w.control("?LIST")).rows;
    for (std::size_t r = 0; rows && r < rows->size(); ++r) names.push_back(rows->stored(r, 0));
    return names;
  }
  double fill(const std::string& exercise, std::size_t* rows) {
    if (cold_) openList();
    dict::record(FileId::Exercise).setText(exe::NAME, exercise);
    const auto start = bench::Clock::now();
    *rows = list_->fill();
    const double ms = bench::msSince(start);
    if (cold_) list_.reset();
    return ms;
  }
  double select(const std::string& exercise, std::size_t* rows) {
    if (cold_) openFile();
    const auto start = bench::Clock::now();
    *rows = indexedSelect(cold_ ? *file_ : dict::access(FileId::Patic).file(), exercise);
    const double ms = bench::msSince(start);
    if (cold_) file_.reset();
    return ms;
  }

 private:
  void open() {
    openList();
    openFile();
  }
  // The window fills its list as it opens: with no exercise in the buffer, none is found.
  void openList() {
    dict::record(FileId::Exercise).setText(exe::NAME, "");
    list_ = std::make_unique<List>("P42$QUICKWINDOW", exercises::participantListSettings(),
                                   FileId::Patic);
  }
  // A connection of the program's settings, its statement prepared and run once, as the list's
  // first fill runs its own.
  void openFile() {
    if (!cold_) return;
    file_ = std::make_unique<DataFile>(dict::layoutOf(FileId::Patic), "PATIC.IXD");
    if (file_->open(rt::store::OpenMode::ReadWrite) != kNoError)
      bench::die("PATIC.IXD", file_->lastError());
    indexedSelect(*file_, "");
  }

  bool cold_;
  std::unique_ptr<List> list_;
  std::unique_ptr<DataFile> file_;
};

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 100000;
  options.runs = 21;
  if (!bench::parseOptions(argc, argv, kParticipationsPerExercise, &options)) return 2;
  const std::filesystem::path data =
      options.folder / ("exercises-" + std::to_string(options.records));
  if (options.regenerate || !std::filesystem::exists(data / "PATIC.IXD"))
    generate(data, options.records);
  std::error_code ec;
  std::filesystem::current_path(data, ec);
  if (ec) bench::fail(data.string() + ": " + ec.message());

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    List exercises("P54$QUICKWINDOW", exercises::exerciseListSettings(), FileId::Exercise);
    const int exerciseCount = options.records / kParticipationsPerExercise;
    std::size_t exerciseRows = 0;
    auto exerciseFill = [&] {
      const auto start = bench::Clock::now();
      exerciseRows = exercises.fill();
      return bench::msSince(start);
    };
    auto exercisePlain = [&] {
      const auto start = bench::Clock::now();
      const std::size_t rows = plainRead(dict::file(FileId::Exercise), exe::keyname, "");
      if (rows != exerciseRows && exerciseRows != 0) bench::fail("the exercise list differs");
      return bench::msSince(start);
    };
    const bench::Series list = bench::timeInTurns(options.runs, exerciseFill, exercisePlain);

    std::size_t pairs = 0, pairRows = 0;  // the pairs read and the rows each of them read
    // Each pair of reads takes the participants of another exercise from across the file: the
    // first of the pair picks it (and, warm, has its pages read once, so that neither of the
    // pair reads them first), the second checks that both read as many rows.
    auto pairsOf = [&](bool warm, auto&& first, auto&& second) {
      int calls = 0, turn = 0;
      std::string exercise;
      std::size_t rows[2] = {0, 0};
      auto pickIfFirst = [&] {
        if (calls % 2 != 0) return;
        exercise = exerciseName(1 + (turn++ * 397) % exerciseCount);
        if (warm) indexedSelect(dict::access(FileId::Patic).file(), exercise);
      };
      auto checkIfSecond = [&] {
        if (++calls % 2 == 0) {
          pairs += 1;
          pairRows += rows[0];
        }
        if (calls % 2 == 0 && rows[0] != rows[1])
          bench::fail("the participant list and its reference read other rows");
      };
      return bench::timeInTurns(
          options.runs,
          [&] {
            pickIfFirst();
            const double ms = first(exercise, &rows[0]);
            checkIfSecond();
            return ms;
          },
          [&] {
            pickIfFirst();
            const double ms = second(exercise, &rows[1]);
            checkIfSecond();
            return ms;
          });
    };
    bench::Series participants[2];  // [0] cold, [1] warm
    std::size_t shown = 0;
    for (int warm = 0; warm < 2; ++warm) {
      ParticipantPair pair(warm == 0);
      participants[warm] = pairsOf(
          warm == 1, [&](const std::string& e, std::size_t* rows) { return pair.fill(e, rows); },
          [&](const std::string& e, std::size_t* rows) { return pair.select(e, rows); });
    }
    // The former reference: the plain read of the list's view, on the list's connection.
    bench::Series viewRead;
    {
      ParticipantPair pair(false);
      // Both show the same rows in the same order, for a few exercises.
      for (int n = 1; n <= exerciseCount; n += exerciseCount / 7 + 1) {
        std::vector<std::string> names;
        pair.fill(exerciseName(n), &shown);
        indexedSelect(dict::access(FileId::Patic).file(), exerciseName(n), &names);
        if (names != pair.listedNames())
          bench::fail("the participant list shows other rows than the SELECT reads");
      }
      viewRead = pairsOf(
          true, [&](const std::string& e, std::size_t* rows) { return pair.fill(e, rows); },
          [&](const std::string& e, std::size_t* rows) {
            dict::record(FileId::Exercise).setText(exe::NAME, e);
            const auto start = bench::Clock::now();
            *rows =
                plainRead(dict::file(FileId::Patic), pat::keyfirstname, "(Pat:exname = Exe:Name)");
            return bench::msSince(start);
          });
      printPlan(dict::access(FileId::Patic).file().connection(), kParticipantsSql);
    }

    const bench::Medians l = bench::medians(list), c = bench::medians(participants[0]),
                         w = bench::medians(participants[1]), v = bench::medians(viewRead);
    std::printf("%d runs of each, in turns; medians in ms:\n", options.runs);
    std::printf("exercise list (name order), %zu rows: fill %.2f, plain read of its view %.2f\n",
                exerciseRows, l.first, l.second);
    std::printf("participant list (one exercise, %.1f rows on average):\n",
                static_cast<double>(pairRows) / static_cast<double>(pairs));
    std::printf("  cold  fill %.3f  SELECT %.3f\n", c.first, c.second);
    std::printf("  warm  fill %.3f  SELECT %.3f  plain read of its view %.3f\n", w.first, w.second,
                v.second);
    std::printf("exercise list / plain read of its view: %.2f\n", l.ratio);
    std::printf("participant list / plain read of its view (the former reference): warm %.2f\n",
                v.ratio);
    std::printf("participant list / indexed SELECT of the exercise's rows: cold %.2f  warm %.2f\n",
                c.ratio, w.ratio);
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
