// Running part of a test in a child process: as the user nobody where permissions matter (the
// tests run as root, whom no permission stops), and wherever a fatal message may end the
// process. The child reports every box it shows through a pipe, one line each.
//
// Fork only from a test that has started no thread of its own: the child runs on a copy of
// the calling thread alone.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "runtime/headless_host.h"

namespace testsupport {

constexpr uid_t kNobody = 65534;

// The headless host that also writes every box to a pipe as "title: text" on one line.
class ReportingHost : public rt::HeadlessHost {
 public:
  explicit ReportingHost(int fd) : fd_(fd) {}
  rt::Button showMessage(const rt::MessageBox& box) override {
    std::string line = box.title + ": " + box.text + "\n";
    std::replace(line.begin(), line.end() - 1, '\n', ' ');
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(101);
    return HeadlessHost::showMessage(box);
  }

 private:
  int fd_;
};

struct ChildOutcome {
  bool exited = false;  // false: killed by a signal (an abort), or the fork failed
  int exitCode = -1;    // 100: could not become nobody; 101: the pipe failed
  std::string boxes;    // the boxes shown, one line each
};

// Runs `run` in a child process with ReportingHost set, as nobody when asked; the child exits
// with what `run` returns.
inline ChildOutcome runInChild(bool asNobody, const std::function<int()>& run) {
  ChildOutcome out;
  int fds[2];
  if (::pipe(fds) != 0) return out;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return out;
  }
  if (child == 0) {
    ::close(fds[0]);
    if (asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      _exit(100);
    static ReportingHost reporting(fds[1]);
    rt::setHost(&reporting);
    _exit(run());
  }
  ::close(fds[1]);
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    out.boxes.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return out;
  out.exited = WIFEXITED(status);
  out.exitCode = out.exited ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace testsupport
