// The workspace store's hot paths: appending to a full tool-call log, and saving a large store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "projects/conversations.h"
#include <cstdlib>
#include <string>
#include "projects/workspaces.h"

namespace workspaces_bench {
using namespace pelnor::projects;

namespace {

using base::json::Json;

// An evaluation home of its own, so that the benchmark never touches the user's data.
struct BenchHome {
  // mkdtemp writes the folder's final name over the X's, so the template has to be a writable
  // array and not a literal. The variables are process-wide, and each new home points them at its
  // own folder. Both benchmarks declare the home before the store, so the variables are set when
  // the store is built and the folder outlives it.
  BenchHome() {
    char name[] = "/tmp/pelnor-bench-XXXXXX";
    dir = ::mkdtemp(name);
    ::setenv("HALVESTROM_EVAL", "1", 1);
    ::setenv("HALVESTROM_HOME", dir.c_str(), 1);
  }
  ~BenchHome() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

void BM_conversation_append_mcp_log(benchmark::State& state) {
  BenchHome home;
  pelnor::projects::WorkspaceStore store;
  Json log = Json::array();
  // Each record holds 300 characters of arguments and 200 of result, so the 500 make a log of
  // somewhat over 250 KB.
  for (int i = 0; i < 500; ++i) {
    log.push_back(Json{{"at_ms", 1700000000000 + i}, {"tool", "edit_slide"}, {"file", "deck.pptx"},
                       {"args", std::string(300, 'a')}, {"ok", true}, {"result", std::string(200, 'r')},
                       {"image", false}, {"duration_ms", 40}});
  }
  // The path is asked for only once the home exists. Its parent folder has to be created because
  // ofstream makes no directories.
  const auto path = *pelnor::projects::conversation_path("c");
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the whole log is on disk before
  // the first append.
  std::ofstream(path) << Json{{"mcp_log", log}}.dump();
  const Json record = log.back();
  for (auto _ : state) {
    if (!pelnor::projects::conversation_append_mcp_log("c", record, store)) state.SkipWithError("append failed");
  }
}
BENCHMARK(BM_conversation_append_mcp_log)->Unit(benchmark::kMillisecond);

void BM_workspaces_save(benchmark::State& state) {
  BenchHome home;
  pelnor::projects::WorkspaceStore store;
  pelnor::projects::Index index;
  for (int i = 0; i < 1000; ++i) {
    index.workspaces.push_back({pelnor::projects::workspace_new_id(), "Project " + std::to_string(i),
                                "/home/user/Documents/Project " + std::to_string(i), 1700000000000 + i, {},
                                std::string("hub-") + std::to_string(i)});
  }
  for (int i = 0; i < 10000; ++i) {
    // Conversations are dealt out in turn: number 2345 goes to workspace 345, and each workspace
    // gets 10. The 1000 must not exceed the number of workspaces filled in above, or the index
    // runs past the list.
    index.conversations.push_back({pelnor::projects::workspace_new_id(), index.workspaces[i % 1000].id, "Chat " + std::to_string(i),
                                   1700000000000 + i, std::nullopt, std::nullopt});
  }
  for (auto _ : state) {
    if (!store.save(index)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_workspaces_save)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace workspaces_bench
