#include "runtime/store/write_gate.h"

#include <algorithm>
#include <map>
#include <utility>

namespace rt::store {

namespace {

// The gates of the files some handle of this process has open for writing.
struct Registry {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<WriteGate>> gates;  // guarded by mutex
};

// Never destroyed: a thread still closing a file after main() has returned must find it.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

}  // namespace

std::shared_ptr<WriteGate> WriteGate::of(dev_t device, ino_t inode) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  std::weak_ptr<WriteGate>& entry = r.gates[{device, inode}];
  if (std::shared_ptr<WriteGate> gate = entry.lock()) return gate;
  // Gates no handle holds any longer go, so that the map stays as small as the set of open
  // files.
  std::erase_if(r.gates, [](const auto& e) { return e.second.expired(); });
  std::shared_ptr<WriteGate> gate(new WriteGate);
  r.gates[{device, inode}] = gate;
  return gate;
}

WriteGate::Turn WriteGate::enter(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return Turn(shared_from_this());
  }
  const std::uint64_t ticket = nextTicket_++;
  queue_.push_back(ticket);
  const bool mine =
      turnChanged_.wait_until(lock, deadline, [&] { return !held_ && queue_.front() == ticket; });
  if (mine) {
    queue_.pop_front();
    held_ = true;
    return Turn(shared_from_this());
  }
  const bool wasFirst = queue_.front() == ticket;
  queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
  // The writer behind may be free to go now.
  if (wasFirst && !held_) turnChanged_.notify_all();
  return Turn();
}

void WriteGate::leave() {
  const std::lock_guard lock(mutex_);
  held_ = false;
  if (!queue_.empty()) turnChanged_.notify_all();
}

std::size_t WriteGate::waiting() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

WriteGate::Turn& WriteGate::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
  }
  return *this;
}

void WriteGate::Turn::release() {
  if (gate_ != nullptr) std::exchange(gate_, nullptr)->leave();
}

}  // namespace rt::store
