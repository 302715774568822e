// Listing a large project folder: the tree (stopped by its node cap) and a searched flat list,
// which reads every folder because few files match.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "projects/project_listing.h"

namespace project_listing_bench {
using namespace pelnor::projects;

namespace {

namespace fs = std::filesystem;

// 50 folders of 10 subfolders of 99 files each (50,050 entries), in an evaluation home of its
// own so that the store never reads the user's data. 50 of the files match "q3".
struct BigProject {
  BigProject() {
    char name[] = "/tmp/pelnor-listing-bench-XXXXXX";
    dir = ::mkdtemp(name);
    ::setenv("HALVESTROM_EVAL", "1", 1);
    ::setenv("HALVESTROM_HOME", dir.c_str(), 1);
    const fs::path root = fs::path(dir) / "Project";
    const char* kinds[] = {"Deck {}.pptx", "Notes {}.docx", "sales {}.csv", "photo {}.png", "data {}.json",
                           "readme {}",    "Model {}.xlsx", "plan {}.md",   "scan {}.pdf"};
    int n = 0;
    for (int top = 0; top < 50; ++top) {
      for (int sub = 0; sub < 10; ++sub) {
        const fs::path folder = root / ("Area " + std::to_string(top)) / ("Part " + std::to_string(sub));
        fs::create_directories(folder);
        for (int i = 0; i < 99; ++i, ++n) {
          std::string file = kinds[i % 9];
          file.replace(file.find("{}"), 2, sub == 0 && i == 0 ? "Q3 " + std::to_string(n) : std::to_string(n));
          std::ofstream(folder / file) << "x";
        }
      }
    }
    (*store.lock())->index.workspaces = {{"p", "Project", root.string(), 0, {}, {}}};
  }
  ~BigProject() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
  pelnor::projects::WorkspaceStore store;
};

BigProject& big_project() {
  static BigProject project;
  return project;
}

void BM_list_workspace_tree(benchmark::State& state) {
  auto& project = big_project();
  for (auto _ : state) {
    auto out = pelnor::projects::list_workspace_tree("p", project.store);
    if (!out || !(*out)["truncated"].get<bool>()) state.SkipWithError("tree not cut at its cap");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_list_workspace_tree)->Unit(benchmark::kMillisecond);

void BM_list_workspace_files_search(benchmark::State& state) {
  auto& project = big_project();
  for (auto _ : state) {
    auto out = pelnor::projects::list_workspace_files("p", "  Q3 ", true, true, project.store);
    if (!out || (*out)["files"].size() != 50) state.SkipWithError("unexpected matches");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_list_workspace_files_search)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace project_listing_bench
