// Copies of the program as separate processes on one data folder, for tests: each copy is a
// child process (its program set up by CopyProgram) that reports what it did as lines through a
// pipe and may read orders through another; the test reads the reports, reaps the copies that end
// and kills, by its process id, any copy still running at its deadline. Also plain SQLite looks at
// the data files once the copies are gone.
//
// Copy and watch() run on the test's own thread, which must be its only thread when it starts
// a copy (a fork copies the calling thread alone); the rest runs in the copies.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/thread_data.h"
#include "framework/file_manager.h"
#include "runtime/headless_host.h"

namespace testsupport {

using CopyClock = std::chrono::steady_clock;

// Writes the whole line and its newline; false when the pipe is gone.
inline bool writeLine(int fd, std::string_view line) {
  std::string all(line);
  all += '\n';
  const char* p = all.data();
  std::size_t left = all.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The host of a copy: reports every box first ("box TITLE: TEXT"), so that the test can say
// what a copy was told when it failed. A question (message 38: numbering failed, try again?)
// gets its default button (Yes) `patience` times in all, then No: a copy waits out a busy
// moment of the others but never retries a file it cannot write for ever. Any other box gets
// its default button. May be called from any thread.
class ReportingHost : public rt::HeadlessHost {
 public:
  explicit ReportingHost(int out, int patience = 10) : out_(out), patience_(patience) {}
  rt::Button showMessage(const rt::MessageBox& box) override {
    std::string text = box.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    static_cast<void>(writeLine(out_, "box " + box.title + ": " + text));
    if ((box.buttons & rt::kButtonNo) != 0 && patience_.fetch_sub(1) <= 0) return rt::kButtonNo;
    return HeadlessHost::showMessage(box);
  }

 private:
  int out_;
  std::atomic<int> patience_;
};

// Reports a step of a copy that did not work, with the file's last error ("failed WHAT: error
// N TEXT"); always false.
inline bool reportFailure(int reports, std::string_view what, fw::FileAccessManager& file) {
  const rt::store::FileError& e = file.file().lastError();
  static_cast<void>(writeLine(reports, "failed " + std::string(what) + ": error " +
                                           std::to_string(rt::store::number(e.code)) + " " +
                                           e.driverText));
  return false;
}

// The program of a copy on the thread that makes it: the reporting host set and the thread's
// managers made, as the program's thread 1 has them; at its end the thread's data ended and the
// host unset.
class CopyProgram {
 public:
  explicit CopyProgram(int reports) : host_(reports) {
    rt::setHost(&host_);
    dict::DictionaryInit();
  }
  ~CopyProgram() {
    dict::endThreadData();
    rt::setHost(nullptr);
  }
  CopyProgram(const CopyProgram&) = delete;
  CopyProgram& operator=(const CopyProgram&) = delete;

 private:
  ReportingHost host_;
};

// One copy: its process, the pipe of its reports and the pipe of its orders.
class Copy {
 public:
  // What the child runs: `reports` is the write end of the report pipe, `orders` the read end
  // of the order pipe. It must end the process (_exit or exec) and never return.
  using Body = std::function<void(int reports, int orders)>;

  // Starts the copy; it must have ended by `limit` from now.
  Copy(std::string name, CopyClock::duration limit, const Body& body) : name_(std::move(name)) {
    int rep[2], ord[2];
    if (::pipe2(rep, O_CLOEXEC) != 0 || ::pipe2(ord, O_CLOEXEC) != 0) {
      ADD_FAILURE() << name_ << ": pipe: " << std::strerror(errno);
      return;
    }
    deadline_ = CopyClock::now() + limit;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The copy keeps its own two pipe ends alone, so that another copy's pipes end when
      // that copy and the test close them.
      keepOnly(std::min(rep[1], ord[0]), std::max(rep[1], ord[0]));
      body(rep[1], ord[0]);
      _exit(120);  // a body that returns is a mistake of the test
    }
    ::close(rep[1]);
    ::close(ord[0]);
    if (pid_ < 0) {
      ADD_FAILURE() << name_ << ": fork: " << std::strerror(errno);
      ::close(rep[0]);
      ::close(ord[1]);
      ended_ = true;
      return;
    }
    reports_ = rep[0];
    orders_ = ord[1];
  }
  ~Copy() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closeReports();
    closeOrders();
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }
  const std::vector<std::string>& lines() const { return lines_; }
  bool ended() const { return ended_; }
  bool done() const { return ended_ && reports_ < 0; }
  bool killed() const { return killed_; }
  // Ended of its own accord with exit code 0.
  bool endedWell() const {
    return ended_ && !killed_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }
  void setDeadline(CopyClock::duration fromNow) { deadline_ = CopyClock::now() + fromNow; }

  // Sends an order line; false when the copy no longer reads.
  bool order(std::string_view line) { return orders_ >= 0 && writeLine(orders_, line); }
  // Closing the orders tells a copy that reads them to finish.
  void closeOrders() {
    if (orders_ >= 0 && ::close(orders_) != 0)
      ADD_FAILURE() << name_ << ": close: " << std::strerror(errno);
    orders_ = -1;
  }

  // How the copy ended, with its last reports, for a failure message.
  std::string story() const {
    std::string s = name_ + " (process " + std::to_string(pid_) + ") ";
    if (!ended_)
      s += "is still running";
    else if (killed_)
      s += "had not finished at its deadline and was killed";
    else if (WIFEXITED(status_))
      s += "ended with exit code " + std::to_string(WEXITSTATUS(status_));
    else if (WIFSIGNALED(status_))
      s += "was ended by signal " + std::to_string(WTERMSIG(status_));
    s += "; its last reports:";
    const std::size_t from = lines_.size() > 6 ? lines_.size() - 6 : 0;
    for (std::size_t i = from; i < lines_.size(); ++i) s += "\n    " + lines_[i];
    return s;
  }

  int reportsFd() const { return reports_; }

  // Takes what the report pipe holds; closes it at its end.
  void readReports() {
    char buf[4096];
    const ssize_t n = ::read(reports_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      if (!partial_.empty()) lines_.push_back(partial_);
      partial_.clear();
      closeReports();
      return;
    }
    partial_.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1)
      lines_.push_back(partial_.substr(start, nl - start));
    partial_.erase(0, start);
  }

  // Reaps the copy if it has ended; kills it when it is past its deadline.
  void reap(CopyClock::time_point now) {
    if (ended_) return;
    pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == 0 && now >= deadline_) {
      ::kill(pid_, SIGKILL);
      killed_ = true;
      got = ::waitpid(pid_, &status_, 0);
    }
    if (got == pid_ || (got < 0 && errno == ECHILD)) ended_ = true;
    // A killed copy's children may still hold its report pipe: what came is enough.
    if (killed_ && ended_) {
      for (pollfd p{reports_, POLLIN, 0}; reports_ >= 0 && ::poll(&p, 1, 0) > 0;) readReports();
      closeReports();
    }
  }

 private:
  void closeReports() {
    if (reports_ >= 0 && ::close(reports_) != 0)
      ADD_FAILURE() << name_ << ": close: " << std::strerror(errno);
    reports_ = -1;
  }

  // Closes every descriptor from 3 up except `low` and `high` (low < high).
  static void keepOnly(int low, int high) {
    const auto from = [](int fd) { return static_cast<unsigned>(fd); };
    if ((low > 3 && ::close_range(3, from(low) - 1, 0) != 0) ||
        (high > low + 1 && ::close_range(from(low) + 1, from(high) - 1, 0) != 0) ||
        ::close_range(from(high) + 1, ~0U, 0) != 0)
      _exit(121);
  }

  std::string name_;
  pid_t pid_ = -1;
  int reports_ = -1;
  int orders_ = -1;
  CopyClock::time_point deadline_;
  std::vector<std::string> lines_;
  std::string partial_;
  bool ended_ = false;
  bool killed_ = false;
  int status_ = 0;
};

// Reads the copies' reports and reaps them until `enough` holds, or, without it, until every
// copy has ended and its report pipe is closed. Copies past their deadline are killed.
inline void watch(const std::vector<Copy*>& copies, const std::function<bool()>& enough = {}) {
  const auto allDone = [&] {
    return std::all_of(copies.begin(), copies.end(), [](const Copy* c) { return c->done(); });
  };
  while (enough ? !enough() : !allDone()) {
    if (enough && allDone()) return;  // nothing more can come
    std::vector<pollfd> fds;
    std::vector<Copy*> owners;
    for (Copy* c : copies)
      if (c->reportsFd() >= 0) {
        fds.push_back({c->reportsFd(), POLLIN, 0});
        owners.push_back(c);
      }
    const int ready = ::poll(fds.data(), fds.size(), 50);
    if (ready < 0 && errno != EINTR) {
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      return;
    }
    for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i)
      if (fds[i].revents != 0) owners[i]->readReports();
    const auto now = CopyClock::now();
    for (Copy* c : copies) c->reap(now);
  }
}

// The rows of a query on a data file, opened read-only with plain SQLite, each row its columns
// joined by '|'; `error` receives SQLite's complaint, if any.
inline std::vector<std::string> queryFile(const std::string& path, const std::string& sql,
                                          std::string* error) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) break;
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      row += (c > 0 ? "|" : "") + std::string(t ? t : "");
    }
    rows.push_back(row);
  }
  if (rc != SQLITE_DONE) *error = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// SQLite's integrity check of a data file: "ok", or what it found.
inline std::string integrityOf(const std::string& path) {
  std::string error;
  std::string all;
  for (const std::string& row : queryFile(path, "PRAGMA integrity_check(8)", &error))
    all += (all.empty() ? "" : "; ") + row;
  return error.empty() ? all : error;
}

// The data files in the working folder.
inline std::vector<std::string> dataFilesHere() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().extension() == ".IXD") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace testsupport
