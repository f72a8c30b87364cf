// The main program run on an OS thread of its own (as the host does), driven from the test's
// thread; it ends when thread 1 receives the event kQuitEvent.
#pragma once

#include <functional>
#include <latch>
#include <thread>

#include "runtime/thread/threads.h"

namespace testsupport {

constexpr int kQuitEvent = 1;

class MainProgramThread {
 public:
  explicit MainProgramThread(std::function<void()> main) {
    std::latch begun(1);
    runner_ = std::thread([this, &begun, main = std::move(main)] {
      ran_ = rt::thread::runMain([&begun, &main] {
        begun.count_down();
        main();
      });
    });
    begun.wait();
  }
  ~MainProgramThread() {
    if (runner_.joinable()) finish();
  }
  MainProgramThread(const MainProgramThread&) = delete;
  MainProgramThread& operator=(const MainProgramThread&) = delete;

  // Ends the main program and returns what runMain returned.
  bool finish() {
    rt::thread::post(1, {kQuitEvent});
    runner_.join();
    return ran_;
  }

 private:
  std::thread runner_;
  bool ran_ = false;
};

}  // namespace testsupport
