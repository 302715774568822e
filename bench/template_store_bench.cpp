// The template store: one read-change-write cycle (recording an origin) on a store of 200
// templates and 400 origins, and listing a catalogue of 20 PowerPoint templates.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "base/crypto.h"
#include "base/fs.h"
#include "platform/shell/app.h"
#include "templates/pptx_templates.h"
#include "templates/template_origins.h"
#include "templates/template_store.h"

namespace template_store_bench {
namespace {

using namespace pelnor;

// A store in a folder of its own below the system's temporary folder, removed afterwards.
struct StoreApp {
  // The name carries a fresh UUID, so each StoreApp works on files of its own. This member must
  // stay declared before the store, whose initialiser reads it: members are initialised in
  // declaration order.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("template-store-bench-" + base::uuid_v4());
  std::shared_ptr<templates::TemplateStore> store = std::make_shared<templates::TemplateStore>(dir / "templates");
  std::optional<platform::App> app;
  StoreApp() { app.emplace(platform::Builder().manage(store).build(platform::AppContext{}).value()); }
  // The app is destroyed before the folder is deleted, and the error_code overload keeps a failed
  // removal from throwing out of the destructor.
  ~StoreApp() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

templates::TemplateLists filled(int pptx, int google, int origins) {
  templates::TemplateLists lists;
  for (int i = 0; i < pptx; ++i)
    lists.pptx.push_back({"p" + std::to_string(i), "Deck " + std::to_string(i), "deck.pptx", 12, false,
                          {"#4285F4", "#212121", "#78909C", "#FFAB40", "#0097A7", "#EEFF41"}, {}, {}});
  for (int i = 0; i < google; ++i) {
    templates::GoogleTemplate g;
    g.kind = "gslides";
    g.id = "g" + std::to_string(i);
    g.name = "Slides " + std::to_string(i);
    g.url = "https://docs.example.com/presentation/d/" + g.id;
    g.file_id = g.id;
    lists.slides.push_back(g);
  }
  // Every origin names template p1, which is in the pptx list only when pptx is at least 2.
  for (int i = 0; i < origins; ++i)
    lists.origins.push_back({"pptx", "/home/user/Documents/deck " + std::to_string(i) + ".pptx", "p1", 0, "", 1700000000});
  return lists;
}

void BM_StoreReadChangeWrite(benchmark::State& state) {
  StoreApp s;
  // 100 PowerPoint and 100 Google templates make up the 200. A failed save skips the benchmark
  // before its loop, which then runs no iterations.
  if (!s.store->save(filled(100, 100, 400))) state.SkipWithError("could not write the store");
  int n = 0;
  // The paths cycle from /made/0 to /made/49, so the 51st call records /made/0 again and a long
  // run names no more than 50 paths beyond the 400 seeded ones.
  for (auto _ : state) templates::template_origin_record(s.app->handle(), "pptx", "/made/" + std::to_string(n++ % 50), "p1");
}
BENCHMARK(BM_StoreReadChangeWrite)->Unit(benchmark::kMicrosecond);

void BM_PptxTemplatesLoad20(benchmark::State& state) {
  StoreApp s;
  if (!s.store->save(filled(20, 0, 0))) state.SkipWithError("could not write the store");
  for (auto _ : state) benchmark::DoNotOptimize(templates::pptx_templates_load(s.app->handle()));
}
BENCHMARK(BM_PptxTemplatesLoad20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace template_store_bench
