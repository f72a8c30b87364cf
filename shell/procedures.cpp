#include "shell/procedures.h"

#include <map>
#include <mutex>
#include <string>

namespace shell {

namespace {

// Names the frame starts, with the procedures registered under them; guarded by registryLock.
std::mutex registryLock;
std::map<std::string, Procedure, std::less<>>& registry() {
  static std::map<std::string, Procedure, std::less<>> procedures{{"about", about}};
  return procedures;
}

}  // namespace

Procedure findProcedure(std::string_view name) {
  std::lock_guard<std::mutex> guard(registryLock);
  const auto& procedures = registry();
  const auto found = procedures.find(name);
  return found == procedures.end() ? nullptr : found->second;
}

void registerProcedure(std::string_view name, Procedure procedure) {
  std::lock_guard<std::mutex> guard(registryLock);
  registry().insert_or_assign(std::string(name), procedure);
}

}  // namespace shell
