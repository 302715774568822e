#pragma once
// A temporary product home in evaluation mode for one test: sets HALVESTROM_EVAL=1 and
// HALVESTROM_HOME to a fresh folder, and restores the environment and removes the folder after.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelnor::testing {

// Sets or unsets environment variables for the lifetime of the object, safely while other
// threads read the environment.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh folder below the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempHome {
 public:
  TempHome();
  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path app_data() const { return dir_.path() / "app-data"; }
  ScopedEnv& env() { return env_; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// The project's source folder (set by CTest), for fixtures kept beside the tests.
std::filesystem::path source_dir();
// The shared corpus folder beside the checkout (../shared/corpus), or nothing when absent.
std::optional<std::filesystem::path> shared_corpus_dir();
// The .pptx files of the shared corpus's pptx-public folder, sorted by path; none when absent.
std::vector<std::filesystem::path> public_decks();

}  // namespace pelnor::testing
