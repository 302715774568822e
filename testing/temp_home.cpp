#include "testing/temp_home.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pelnor::testing {

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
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
  ::setenv(name.c_str(), value.c_str(), 1);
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
