#include "testing/temp_home.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace pelnor::testing {

namespace {

// Sets a variable while other threads may read the environment (a running Hub's do). A new
// name would make glibc's setenv grow the table, freeing the old one under a getenv walking
// it; so a new name is added to a copy of the table that replaces it, and no table or entry
// made here is ever freed. A name already there has its value replaced in place.
void set_variable(const std::string& name, const std::string& value) {
  if (std::getenv(name.c_str()) != nullptr) {
    ::setenv(name.c_str(), value.c_str(), 1);
    return;
  }
  static auto* const entries = new std::deque<std::string>();
  static auto* const tables = new std::deque<std::vector<char*>>();
  std::vector<char*>& table = tables->emplace_back();
  for (char** at = environ; at != nullptr && *at != nullptr; ++at) table.push_back(*at);
  table.push_back(entries->emplace_back(name + "=" + value).data());
  table.push_back(nullptr);
  std::atomic_ref<char**>(environ).store(table.data(), std::memory_order_release);
}

}  // namespace

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      set_variable(it->first, *it->second);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnv::remember(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
  remember(name);
  set_variable(name, value);
}

void ScopedEnv::unset(const std::string& name) {
  remember(name);
  ::unsetenv(name.c_str());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelnor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  env_.set("HALVESTROM_EVAL", "1");
  env_.set("HALVESTROM_HOME", dir_.path().string());
  env_.unset("HALVESTROM_INSTANCE");
}

std::filesystem::path source_dir() {
  if (const char* dir = std::getenv("PELNOR_SOURCE_DIR")) return dir;
  return std::filesystem::current_path();
}

std::optional<std::filesystem::path> shared_corpus_dir() {
  std::error_code ec;
  auto dir = source_dir() / ".." / "shared" / "corpus";
  if (std::filesystem::is_directory(dir, ec)) return std::filesystem::weakly_canonical(dir, ec);
  return std::nullopt;
}

std::vector<std::filesystem::path> public_decks() {
  std::vector<std::filesystem::path> out;
  const auto corpus = shared_corpus_dir();
  if (!corpus) return out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(*corpus / "pptx-public", ec))
    if (e.path().extension() == ".pptx") out.push_back(e.path());
  std::ranges::sort(out);
  return out;
}

}  // namespace pelnor::testing
