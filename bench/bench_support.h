// What the benchmarks share: their command line, the training records they read, and timing two
// things in turns. Used from a benchmark's one thread only.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/store/datafile.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The command line every benchmark takes: [--regenerate] [--records N] [--runs N] [FOLDER].
struct Options {
  std::filesystem::path folder = "crewledger-bench-data";
  bool regenerate = false;
  int records = 0;
  int runs = 0;
};

// Reads the command line over the defaults `options` holds, keeping --records at `minRecords` or
// more and --runs at 1 or more. Prints the usage and returns false on anything else.
bool parseOptions(int argc, char** argv, int minRecords, Options* options);

// Prints what failed with the file's error, and exits with 1.
[[noreturn]] void die(const std::string& what, const rt::store::FileError& e);
// Prints `what` and exits with 1.
[[noreturn]] void fail(const std::string& what);

// Course titles and cities, for generated records.
std::span<const char* const> courseTitles();
std::span<const char* const> cities();

// Commits and begins a new transaction after every so many records written, so a large file
// is not written in one transaction.
void commitEvery(rt::store::DataFile& f, int written);

// Opens a data file for writing, creating it when missing; ends the benchmark with the reason
// (`what` names the file) when it cannot.
void openForWriting(rt::store::DataFile& f, const char* what);
// The data file `name` on a connection of its own, with the program's settings, for reading and
// writing; ends the benchmark with the reason when it cannot be opened.
std::unique_ptr<rt::store::DataFile> openConnection(const rt::store::FileLayout& layout,
                                                    const char* name);
// Removes the named data files from `folder` with their SQLite journals, so that a generator
// starts afresh.
void removeDataFiles(const std::filesystem::path& folder, std::initializer_list<const char*> names);

// The records a training list reads: CUSTOMER.IXD with ceil(records / trainingPerMember)
// members and ORDERS.IXD with `records` training records in `folder`, made afresh; the same
// records for the same count on every run.
constexpr int kTrainingPerMember = 20;
void generateTrainingRecords(const std::filesystem::path& folder, int records);
// Makes the folder of `options.records` training records under `options.folder` the working
// folder, generating its files first when they are missing or `options.regenerate` asks;
// ends the benchmark with the reason when the folder cannot be entered.
void enterTrainingRecords(const Options& options);

double msSince(Clock::time_point start);
double median(std::vector<double> v);

// Times of two things measured in turns: each run's time of each and their ratio first / second.
struct Series {
  std::vector<double> first, second, ratio;
  void add(double a, double b);
};

// A series' medians; `ratio` is the median of the runs' own ratios, not the medians' ratio.
struct Medians {
  double first = 0, second = 0, ratio = 0;
};
Medians medians(const Series& s);

// Runs `a` and `b` once each, `a` first on even runs and `b` first on odd ones, so that neither
// always runs on what the other left in the caches.
void inTurns(int index, const std::function<void()>& a, const std::function<void()>& b);
// Runs each once, starting with the (index % n)th and going round, so that none always runs on
// what the same other left in the caches.
void inTurns(int index, const std::vector<std::function<void()>>& steps);

// One uncounted run of each, then `runs` timed pairs in turns; each function returns its ms.
Series timeInTurns(int runs, const std::function<double()>& a, const std::function<double()>& b);

// How SQLite means to run a statement, one line per step; why not when it cannot prepare it.
std::string planOf(sqlite3* db, const std::string& sql);

// A plain SELECT's columns read as a view reads them: texts as text, numbers as integers, so
// that a reference does the view's work. readRow() reads the row the statement stands on.
class PlainColumns {
 public:
  explicit PlainColumns(sqlite3_stmt* statement);
  void readRow();
  // What was read, so that the compiler cannot drop the reads.
  std::size_t bytes() const { return bytes_; }

 private:
  sqlite3_stmt* statement_;
  std::vector<char> text_;  // per column: read as text
  std::size_t bytes_ = 0;
};

}  // namespace bench
