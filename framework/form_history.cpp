#include "framework/form_history.h"

#include <map>
#include <memory>
#include <string>

namespace fw {

rt::store::RecordBuffer& formHistory(std::string_view procedure,
                                     const rt::store::FileLayout& layout) {
  // Per OS thread: a program thread is one OS thread from its start to its end.
  thread_local std::map<std::string, std::unique_ptr<rt::store::RecordBuffer>, std::less<>>
      histories;
  auto it = histories.find(procedure);
  if (it == histories.end())
    it =
        histories.emplace(std::string(procedure), std::make_unique<rt::store::RecordBuffer>(layout))
            .first;
  return *it->second;
}

}  // namespace fw
