// Chrome detection without its kept answer over a user-data folder of 20 profiles (each with 30
// extensions, the product's in none), and the Office add-in cache search over 5,000 entries
// (manifest folders holding small files that do not match).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/clock.h"
#include "bridge/chrome_detection.h"
#include "bridge/powerpoint_detection.h"
#include "bridge/probe_sources.h"
#include "platform/chrome_policy_store.h"
#include "platform/processes.h"

namespace bridge_probes_bench {
namespace {

using namespace pelnor;
namespace fs = std::filesystem;

// Builds the folder tree on disk, then points the process's environment variables and probe
// sources at it, so detection reads this tree. Those settings are process-wide and are not
// restored; the destructor only deletes the tree.
struct Fixture {
  Fixture() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/pelnor-probes-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    const fs::path chrome = root / "config/google-chrome";
    for (int p = 0; p < 20; ++p) {
      const fs::path extensions = chrome / ("Profile " + std::to_string(p)) / "Extensions";
      for (int e = 0; e < 30; ++e) fs::create_directories(extensions / ("ext" + std::to_string(e)));
    }
    std::ofstream(chrome / "Local State") << R"({"browser":{"enabled_labs_experiments":[]},"profile":{"info_cache":{}}})";
    int entries = 0;
    // Each pass adds 2 folders and up to 48 files, 50 entries in all, so 100 passes reach exactly
    // 5,000.
    for (int a = 0; entries < 5000; ++a) {
      const fs::path manifests = root / "wef" / ("{" + std::to_string(a) + "}") / "Manifests";
      fs::create_directories(manifests);
      entries += 2;
      for (int m = 0; m < 48 && entries < 5000; ++m, ++entries)
        std::ofstream(manifests / ("manifest-" + std::to_string(m) + ".xml")) << std::string(2048, 'x');
    }
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("HALVESTROM_HOME", (root / "home").c_str(), 1);
    ::setenv("HALVESTROM_EVAL", "1", 1);
    bridge::probe_sources_set({std::make_shared<platform::FakeProcessTable>(),
                               platform::managed_folder_policy_store(root / "policies"), nullptr});
  }
  ~Fixture() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

// The static is built on the first call, so the tree is made only when a benchmark that needs it
// runs, and it is removed at normal exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DetectChromeUncached(benchmark::State& state) {
  // Called for its side effects: the environment and probe sources must be in place before the
  // first detection.
  fixture();
  bridge::chrome_detection_cache().poison();  // every call detects afresh and keeps nothing
  for (auto _ : state) benchmark::DoNotOptimize(bridge::detect_chrome(base::real_clock()));
  // The cache outlives this benchmark, so the poison is lifted for whatever uses it next.
  bridge::chrome_detection_cache().clear_poison();
}
BENCHMARK(BM_DetectChromeUncached)->Unit(benchmark::kMillisecond);

void BM_AddinCacheSearch5000(benchmark::State& state) {
  const fs::path wef = fixture().root / "wef";
  // Needles are prepared once outside the loop, leaving only the search in the timing.
  const auto needles = bridge::pptx_addin_needles();
  for (auto _ : state) benchmark::DoNotOptimize(bridge::pptx_addin_wef_search(wef, needles));
}
BENCHMARK(BM_AddinCacheSearch5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bridge_probes_bench
