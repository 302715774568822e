#include "mcp/tools/ancestors.h"

#include <unistd.h>

#include <charconv>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fs.h"
#include "base/text.h"

namespace pelnor::mcp::tools {

namespace {

constexpr int kMaxNames = 8;
// A stat line is a few hundred bytes; the name inside it at most 64.
constexpr std::uint64_t kStatCap = 4096;

std::mutex g_proc_mutex;
std::string g_proc_root = "/proc";

std::string proc_root() {
  std::lock_guard l(g_proc_mutex);
  return g_proc_root;
}

std::vector<std::string_view> stat_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && base::is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !base::is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::optional<std::uint32_t> parent_id(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

struct ProcEntry {
  std::uint32_t parent = 0;
  std::string name;
};

// "<pid> (<name>) <state> <ppid> ...": the name may hold blanks and parentheses, so it runs
// from the first "(" to the last ")".
std::optional<ProcEntry> read_proc_entry(const std::string& root, std::uint32_t pid) {
  auto bytes = base::read_file_bounded(root + "/" + std::to_string(pid) + "/stat", kStatCap);
  if (!bytes) return std::nullopt;
  const std::string text = base::utf8_lossy(*bytes);
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  const auto rest = stat_words(std::string_view(text).substr(close + 1));
  if (rest.size() < 2) return std::nullopt;
  const auto parent = parent_id(rest[1]);
  if (!parent) return std::nullopt;
  ProcEntry entry;
  entry.parent = *parent;
  for (std::string_view word : stat_words(std::string_view(text).substr(open + 1, close - open - 1))) {
    if (!entry.name.empty()) entry.name += ' ';
    entry.name += word;
  }
  return entry;
}

}  // namespace

void mcp_set_proc_root_for_tests(std::string path) {
  std::lock_guard l(g_proc_mutex);
  g_proc_root = std::move(path);
}

std::string mcp_client_parent_process() {
  const std::string root = proc_root();
  std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  std::string names;
  for (int count = 0; count < kMaxNames; ++count) {
    const auto entry = read_proc_entry(root, pid);
    if (!entry || entry->parent == 0 || entry->parent == pid) break;
    if (count > 0) names += ' ';
    names += entry->name;
    pid = entry->parent;
  }
  return names;
}

}  // namespace pelnor::mcp::tools
