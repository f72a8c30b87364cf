// A fresh working folder for a test: made on construction, entered, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Owns one unique folder under the system temp path and makes it the current directory for the
// object's lifetime; copying is deleted so that only one object enters and removes the folder.
class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, so pattern holds the
    // created folder's name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "crewledger-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    // The error_code overloads keep the destructor from throwing, and the previous directory is
    // entered again before removal so the process is not left inside a deleted folder.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace testsupport
