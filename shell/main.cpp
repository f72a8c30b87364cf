// Crew Ledger: until the frame exists, the program opens each of its data files in the working
// folder (creating those that are missing), reports them and closes them again.
#include <cstdio>

#include "dictionary/files.h"
#include "runtime/store/datafile.h"

int main() {
  using rt::store::DataFile;
  using rt::store::OpenMode;
  int failures = 0;
  for (const dict::FileId id : dict::allFiles()) {
    DataFile file(dict::layoutOf(id));
    int code = file.open(OpenMode::ReadWrite);
    if (code == rt::store::kFileNotFound) {
      code = file.create();
      if (code == rt::store::kNoError) code = file.open(OpenMode::ReadWrite);
    }
    if (code != rt::store::kNoError) {
      std::printf("%s: %s\n", file.path().c_str(), file.lastError().errorTextWithCode().c_str());
      ++failures;
      continue;
    }
    std::printf("Opened %s: %lld records\n", file.path().c_str(), static_cast<long long>(file.records()));
    file.close();
    std::printf("Closed %s\n", file.path().c_str());
  }
  return failures == 0 ? 0 : 1;
}
