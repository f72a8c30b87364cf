// How much the Training Excel button costs over libxlsxwriter writing the same file directly.
//
//   crewledger-bench-export [--records N] [--runs N] [FOLDER]
//
// N training rows (100,000 by default) as the member hub's training list holds them (member
// name, course, completion date, instructor, active flag; about a third without a completion
// date) are exported with the Training row of the Excel buttons' table: connect, a new
// workbook with its "Training" sheet, the rows written row by row, the grid, the fonts, the
// date format, the header's look, the columns fitted, the selection, the .xlsx file saved in
// FOLDER (a temporary folder by default). The reference writes the same file with
// libxlsxwriter alone: the same sheets, cells, formats, widths and selection, the widths worked
// out as the export fits them (the longest text in characters), nothing else. Both run in
// turns after one uncounted run each; the program prints the medians and, last, the median of
// the runs' ratios (export / reference). Peak memory: each runs once more in a child process of
// its own, and the program prints the child's peak resident size above what it inherited.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "members/excel_rows.h"
#include "runtime/date.h"
#include "runtime/headless_host.h"
#include "runtime/window/structure.h"
#include "runtime/window/window.h"
#include "sheet_export/list_export.h"

namespace {

namespace rw = rt::window;
using bench::Clock;

constexpr const char* kListWindow = R"(module bench$export
window TrainingList
  title "Training Records"
  at 0 0 420 260
  control 1 list ?LIST1
    at 2 16 416 220
    format "120L(2)|M~Name~@s40@120L(2)|M~Course~@s30@60R(2)|M~Completed~@d6@100L(2)|M~Instructor~@s30@30L(2)|M~Active~@s3@"
end
)";

const rw::WindowStructure& listStructure() {
  static const std::vector<rw::WindowStructure> parsed = [] {
    std::vector<rw::WindowStructure> out;
    std::string error;
    if (!rw::parseStructures("bench$export", kListWindow, &out, &error)) bench::fail(error);
    return out;
  }();
  return parsed.front();
}

constexpr const char* kHeaders[] = {"Name", "Course", "Completed", "Instructor", "Active"};
constexpr std::size_t kColumns = 5;
constexpr std::size_t kDateColumn = 2;  // from 0
constexpr std::int32_t kSerialZero = 36161;
constexpr const char* kDateFormat = "dd/mmm/yyyy";

// The rows as the list stores them: texts, and the completion date as its day number.
std::shared_ptr<rw::ListRows> trainingRows(int records) {
  auto rows = std::make_shared<rw::ListRows>();
  rows->cells.reserve(static_cast<std::size_t>(records));
  const auto courses = bench::courseTitles();
  const auto cities = bench::cities();
  const std::int32_t first = rt::dayNumber(2015, 1, 1);
  for (int i = 0; i < records; ++i) {
    const int member = i / bench::kTrainingPerMember;
    const auto u = static_cast<unsigned>(i) * 2654435761u;
    std::string name =
        std::string(cities[member % cities.size()]) + ", Member " + std::to_string(member + 1);
    const std::int32_t day = u % 3 == 0 ? 0 : first + static_cast<std::int32_t>(u % 3650);
    rows->cells.push_back({std::move(name), courses[u % courses.size()], std::to_string(day),
                           std::string("Instructor ") + std::to_string(u % 40 + 1),
                           u % 5 == 0 ? "No" : "Yes"});
  }
  return rows;
}

// Characters, not bytes, as the export counts them.
std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string nextFile(const std::filesystem::path& folder, const char* stem) {
  static int made = 0;
  return (folder / (std::string(stem) + std::to_string(++made) + ".xlsx")).string();
}

// libxlsxwriter alone writing what the export writes: in its own mode, which keeps every cell
// until the file is closed, or in its constant memory, which writes each row as the next
// begins and keeps texts in their cells.
double writeDirectly(const rw::ListRows& rows, const std::filesystem::path& folder,
                     bool constantMemory = false) {
  const std::string path = nextFile(folder, "direct");
  const Clock::time_point start = Clock::now();
  lxw_workbook_options options{};
  options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  if (!wb) bench::fail("libxlsxwriter could not make " + path);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Training");
  (void)workbook_add_worksheet(wb, "Sheet1");
  lxw_format* header = workbook_add_format(wb);
  format_set_bold(header);
  format_set_pattern(header, LXW_PATTERN_SOLID);
  format_set_fg_color(header, 0xD3D3D3);
  format_set_border(header, LXW_BORDER_THIN);
  format_set_border_color(header, LXW_COLOR_BLACK);
  lxw_format* data = workbook_add_format(wb);
  format_set_border(data, LXW_BORDER_THIN);
  format_set_border_color(data, LXW_COLOR_BLACK);
  lxw_format* date = workbook_add_format(wb);
  format_set_border(date, LXW_BORDER_THIN);
  format_set_border_color(date, LXW_COLOR_BLACK);
  format_set_num_format(date, kDateFormat);
  std::size_t widest[kColumns] = {};
  for (std::size_t c = 0; c < kColumns; ++c) {
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), kHeaders[c], header);
    widest[c] = characters(kHeaders[c]);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows.cells[r];
    const auto at = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; c < kColumns; ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      if (c == kDateColumn) {
        const long day = std::strtol(row[c].c_str(), nullptr, 10);
        if (day == 0) {
          worksheet_write_blank(ws, at, col, date);
        } else {
          worksheet_write_number(ws, at, col, static_cast<double>(day - kSerialZero), date);
          widest[c] = std::max<std::size_t>(widest[c], std::char_traits<char>::length(kDateFormat));
        }
      } else {
        worksheet_write_string(ws, at, col, row[c].c_str(), data);
        widest[c] = std::max(widest[c], characters(row[c]));
      }
    }
  }
  for (std::size_t c = 0; c < kColumns; ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    worksheet_set_column(ws, col, col, static_cast<double>(widest[c] + 1), nullptr);
  }
  worksheet_set_selection(ws, 1, 0, static_cast<lxw_row_t>(rows.size()), kColumns - 1);
  worksheet_activate(ws);
  if (workbook_close(wb) != LXW_NO_ERROR) bench::fail("libxlsxwriter could not write " + path);
  return bench::msSince(start);
}

double exportList(const rw::Window& window) {
  const Clock::time_point start = Clock::now();
  sheet::SpreadsheetAutomation xl;
  const sheet::ExportOutcome out = sheet::exportList(xl, window, members::kExportTraining);
  if (out.kind != sheet::ExportOutcome::Kind::Opened) bench::fail("the export saved nothing");
  return bench::msSince(start);
}

// The resident size now, in KiB: what a child inherits resident.
long residentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) bench::fail("no /proc/self/statm");
  long size = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  if (read != 2) bench::fail("/proc/self/statm unreadable");
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `what` in a child process; its peak resident size in KiB.
template <typename F>
long childPeakKb(F what) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) bench::fail("fork failed");
  if (child == 0) {
    what();
    std::_Exit(0);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    bench::fail("the measuring child failed");
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 100000;
  options.runs = 5;
  options.folder.clear();
  if (!bench::parseOptions(argc, argv, 1, &options)) return 2;
  std::filesystem::path folder = options.folder;
  std::string made;
  if (folder.empty()) {
    char pattern[] = "/tmp/crewledger-bench-export-XXXXXX";
    if (!mkdtemp(pattern)) bench::fail("no temporary folder");
    made = pattern;
    folder = made;
  }
  std::filesystem::create_directories(folder);

  rt::HeadlessHost host;
  host.setDocumentsFolder(std::filesystem::absolute(folder).string());
  rt::setHost(&host);
  rw::Window window(listStructure(), "BenchTraining");
  window.state(1).rows = trainingRows(options.records);
  const rw::ListRows& rows = *window.state(1).rows;

  std::printf("%d training rows, %zu columns, %d runs, files in %s\n", options.records, kColumns,
              options.runs, folder.c_str());
  // Memory first, from a process that has done nothing else yet.
  const long inherited = residentKb();
  const long exportPeak = childPeakKb([&] { (void)exportList(window); });
  const long directPeak = childPeakKb([&] { (void)writeDirectly(rows, folder); });
  const long constantPeak = childPeakKb([&] { (void)writeDirectly(rows, folder, true); });
  std::printf(
      "peak memory above the %ld KiB resident before (the rows): export %ld KiB, "
      "libxlsxwriter %ld KiB, libxlsxwriter in constant memory %ld KiB\n",
      inherited, std::max(0L, exportPeak - inherited), std::max(0L, directPeak - inherited),
      std::max(0L, constantPeak - inherited));

  const bench::Medians constant = bench::medians(bench::timeInTurns(
      options.runs, [&] { return exportList(window); },
      [&] { return writeDirectly(rows, folder, true); }));
  const bench::Medians m = bench::medians(bench::timeInTurns(
      options.runs, [&] { return exportList(window); },
      [&] { return writeDirectly(rows, folder); }));
  std::printf(
      "export %.1f ms, libxlsxwriter in constant memory %.1f ms, in turns (medians); ratio "
      "%.2f\n",
      constant.first, constant.second, constant.ratio);
  std::printf("export %.1f ms, libxlsxwriter directly %.1f ms, in turns (medians)\n", m.first,
              m.second);
  std::printf("peak memory export / libxlsxwriter: %.2f\n",
              static_cast<double>(std::max(0L, exportPeak - inherited)) /
                  static_cast<double>(std::max(1L, directPeak - inherited)));
  std::printf("ratio export / libxlsxwriter: %.2f\n", m.ratio);

  rt::setHost(nullptr);
  if (!made.empty()) std::filesystem::remove_all(made);
  return 0;
}
