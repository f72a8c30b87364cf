#include "dictionary/thread_data.h"

#include <cstring>

#include "dictionary/rules.h"
#include "framework/error_manager.h"
#include "runtime/text.h"
#include "runtime/thread/threads.h"

namespace dict {

namespace {

// The order in which a thread's files and managers are made; they go in the reverse order.
constexpr std::array<FileId, kFileCount> kMakeOrder{
    FileId::Orders, FileId::Customer, FileId::Employee, FileId::Courses, FileId::Exercise,
    FileId::Patic,  FileId::Teams,    FileId::Assess,   FileId::Action};

std::size_t index(FileId id) { return static_cast<std::size_t>(id); }

thread_local std::unique_ptr<ThreadData> current;

}  // namespace

ThreadData::ThreadData() {
  for (FileId id : kMakeOrder)
    files[index(id)] = std::make_unique<rt::store::DataFile>(layoutOf(id));
  for (FileId id : kMakeOrder) scope.add(files[index(id)]->buffer());
}

template <std::size_t Width>
void ThreadText<Width>::set(std::string_view value) {
  rt::assignField(value_.data(), Width, value);
}
template class ThreadText<120>;
template class ThreadText<20>;
template class ThreadText<6>;

ThreadData::~ThreadData() {
  for (auto it = kMakeOrder.rbegin(); it != kMakeOrder.rend(); ++it) files[index(*it)].reset();
}

ThreadData& threadData() {
  if (!current) current = std::make_unique<ThreadData>();
  return *current;
}

void endThreadData() {
  if (!current) return;
  DictionaryKill();
  fw::errorStatus() = fw::ErrorStatus{};
  current.reset();
}

rt::store::DataFile& file(FileId id) { return *threadData().files[index(id)]; }
rt::store::RecordBuffer& record(FileId id) { return file(id).buffer(); }
fw::FileAccessManager& access(FileId id) { return *threadData().access[index(id)]; }
fw::FileRelationManager& relate(FileId id) { return *threadData().relations[index(id)]; }
bool hasManagers() { return current && current->relations[0] != nullptr; }

void DictionaryCreate() {
  ThreadData& t = threadData();
  for (FileId id : kMakeOrder) {
    t.access[index(id)] = std::make_unique<fw::FileAccessManager>(*t.files[index(id)], rulesOf(id));
    t.relations[index(id)] = std::make_unique<fw::FileRelationManager>(
        *t.access[index(id)], [id](fw::FileRelationManager& m) { registerRelations(id, m); });
  }
}

void DictionaryInitRelations() {
  // The managers are ready when made: their files are set up at first use and their
  // relations registered when first needed.
}

void DictionaryInit() {
  DictionaryCreate();
  DictionaryInitRelations();
}

void DictionaryKill() {
  if (!current) return;
  for (FileId id : kMakeOrder) {
    auto& access = current->access[index(id)];
    if (access) {
      // A record reserved for a form that never saved it goes with the thread. One that cannot
      // be removed now is removed when the files are next opened, as its owner is gone then.
      static_cast<void>(access->cancelAutoIncrement());
      access->file().close();
    }
    current->relations[index(id)].reset();
    access.reset();
  }
}

void installThreadHooks() {
  rt::thread::setHooks({[] {
                          threadData();
                          if (rt::thread::current() != 1) DictionaryInit();
                        },
                        [] { endThreadData(); }});
}

}  // namespace dict
