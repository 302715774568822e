#include "mcp/tools/ancestors.h"

#include <unistd.h>

#include <charconv>
#include <mutex>
#include <vector>

#include "base/text.h"
#include "platform/child_process.h"

namespace pelnor::mcp::tools {

namespace {

constexpr int kMaxNames = 8;
constexpr auto kRunLimit = std::chrono::seconds(2);

std::mutex g_ps_mutex;
std::string g_ps_path = "/bin/ps";

std::string ps_path() {
  std::lock_guard l(g_ps_mutex);
  return g_ps_path;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && base::is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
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

}  // namespace

void mcp_set_ps_path_for_tests(std::string path) {
  std::lock_guard l(g_ps_mutex);
  g_ps_path = std::move(path);
}

std::string mcp_client_parent_process(base::Clock& clock) {
  const std::string program = ps_path();
  std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
  std::string names;
  for (int count = 0; count < kMaxNames; ++count) {
    auto run = platform::run_and_capture({program, "-o", "ppid=,comm=", "-p", std::to_string(pid)}, clock, kRunLimit);
    if (!run) break;
    const std::string out = base::utf8_lossy(run->out);
    const auto w = words(out);
    if (w.empty()) break;
    const auto parent = parent_id(w[0]);
    if (!parent || *parent == 0 || *parent == pid) break;
    std::string name;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (i > 1) name += ' ';
      name += w[i];
    }
    if (count > 0) names += ' ';
    names += name;
    pid = *parent;
  }
  return names;
}

std::string mcp_client_parent_process() { return mcp_client_parent_process(base::real_clock()); }

}  // namespace pelnor::mcp::tools
