// How much filling the exercises' two lists costs over the plain read of the same rows.
//
//   crewledger-bench-exercise-lists [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/exercises-N holds N participations (100,000 by default) spread over N / 20 exercises
// (5,000), made here when missing or with --regenerate. Two real browse managers, with the
// exercise list's and the participant list's own settings on their real window structures,
// fill: the exercise list with every exercise in name order, the participant list with the
// participants of one exercise (its filter on the name in the Exercise buffer), the exercise
// taken in turn from across the file. Each fill is timed against the plain read of the same
// rows: a view of the same file in the same order with the same filter, every row read into the
// record buffers, nothing kept. Prints the medians and the medians of the runs' ratios (fill /
// plain read); the goal is 1.2 or below.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "exercises/list_settings.h"
#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/store/view.h"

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
    List participants("P42$QUICKWINDOW", exercises::participantListSettings(), FileId::Patic);
    const int exerciseCount = options.records / kParticipationsPerExercise;
    std::size_t exerciseRows = 0, participantRows = 0;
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
    // Each pair of reads takes the participants of another exercise from across the file: the
    // first of the pair picks it, the second checks that both read the same rows.
    int calls = 0, turn = 0;
    std::size_t plainRows = 0;
    auto pair = [&](std::size_t rows, bool fill) {
      (fill ? participantRows : plainRows) = rows;
      if (++calls % 2 == 0 && participantRows != plainRows)
        bench::fail("the participant list differs");
    };
    auto pickIfFirst = [&] {
      if (calls % 2 == 0)
        dict::record(FileId::Exercise)
            .setText(exe::NAME, exerciseName(1 + (turn++ * 397) % exerciseCount));
    };
    auto participantFill = [&] {
      pickIfFirst();
      const auto start = bench::Clock::now();
      const std::size_t rows = participants.fill();
      const double ms = bench::msSince(start);
      pair(rows, true);
      return ms;
    };
    auto participantPlain = [&] {
      pickIfFirst();
      const auto start = bench::Clock::now();
      const std::size_t rows =
          plainRead(dict::file(FileId::Patic), pat::keyfirstname, "(Pat:exname = Exe:Name)");
      const double ms = bench::msSince(start);
      pair(rows, false);
      return ms;
    };
    const bench::Series list = bench::timeInTurns(options.runs, exerciseFill, exercisePlain);
    const bench::Series part = bench::timeInTurns(options.runs, participantFill, participantPlain);
    const bench::Medians l = bench::medians(list), p = bench::medians(part);
    std::printf("%d runs of each, in turns; medians in ms:\n", options.runs);
    std::printf("%-36s %8s %8s %8s %7s\n", "", "rows", "fill", "plain", "ratio");
    std::printf("%-36s %8zu %8.1f %8.1f %7.2f\n", "exercise list (name order)", exerciseRows,
                l.first, l.second, l.ratio);
    std::printf("%-36s %8zu %8.1f %8.1f %7.2f\n", "participant list (one exercise)",
                participantRows, p.first, p.second, p.ratio);
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
