#include "bridge/probe_sources.h"

#include <cstdlib>
#include <mutex>

#include "base/text.h"

namespace pelnor::bridge {
namespace {

std::mutex g_probe_mutex;
ProbeSources& replaced() {
  static ProbeSources sources;
  return sources;
}

}  // namespace

std::filesystem::path chrome_policy_folder() {
  if (const char* set = std::getenv("HALVESTROM_CHROME_POLICY_DIR")) {
    const std::string_view folder = base::trim(set);
    if (!folder.empty()) return std::filesystem::path(std::string(folder));
  }
  return std::filesystem::path(std::string(platform::kChromeManagedPolicyFolder));
}

ProbeSources probe_sources() {
  ProbeSources sources;
  {
    std::lock_guard lock(g_probe_mutex);
    sources = replaced();
  }
  if (!sources.processes) sources.processes = platform::system_process_table();
  if (!sources.chrome_policy) sources.chrome_policy = platform::managed_folder_policy_store(chrome_policy_folder());
  if (!sources.runner) sources.runner = platform::system_process_runner();
  return sources;
}

void probe_sources_set(ProbeSources sources) {
  std::lock_guard lock(g_probe_mutex);
  sources.generation = replaced().generation + 1;
  replaced() = std::move(sources);
}

}  // namespace pelnor::bridge
