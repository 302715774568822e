// The font database's hot paths, warm: family resolution, fallback for covered and uncovered
// clusters, glyph outlines from the cache and drawn anew, the system scan per file, and the
// catalogue of the machine's own folders scanned and read from the cache.
// Runs on the test font tree built with the font tests (target fonts_fixtures).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/fallback.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/fontdb/scan.h"

namespace fonts_db_bench {
namespace {

using namespace quarvelin::fonts;

const std::filesystem::path kFonts = std::filesystem::path(FONTS_FIXTURE_DIR) / "tree/Fonts";

FontDatabase& warm_database() {
  static FontDatabase* const db = [] {
    auto made = font_database_new({kFonts});
    font_resolve_family(*made, "Calibri", "Bold");
    return made.release();
  }();
  return *db;
}

void BM_ResolveFamilyWarm(benchmark::State& state) {
  FontDatabase& db = warm_database();
  for (auto _ : state) benchmark::DoNotOptimize(font_resolve_family(db, "Calibri", "Bold"));
}
BENCHMARK(BM_ResolveFamilyWarm);

void BM_FallbackCovered(benchmark::State& state) {
  FontDatabase& db = warm_database();
  const std::vector<FaceHandle> current = {font_resolve_family(db, "Calibri", "Regular")};
  const std::u32string cluster = U"a";
  for (auto _ : state) benchmark::DoNotOptimize(font_fallback_for_text(db, cluster, current, "Regular"));
}
BENCHMARK(BM_FallbackCovered);

void BM_FallbackUncovered(benchmark::State& state) {
  FontDatabase& db = warm_database();
  const std::vector<FaceHandle> current = {font_resolve_family(db, "Calibri", "Regular")};
  const std::u32string cluster = U"\u0627";
  font_fallback_for_text(db, cluster, current, "Regular");  // loads the Arabic family once
  for (auto _ : state) benchmark::DoNotOptimize(font_fallback_for_text(db, cluster, current, "Regular"));
}
BENCHMARK(BM_FallbackUncovered);

void BM_GlyphOutlineHit(benchmark::State& state) {
  FontDatabase& db = warm_database();
  FaceHandle face = font_resolve_family(db, "Calibri", "Regular");
  const std::uint32_t glyph = font_face_glyph_for_char(*face, U'g');
  font_glyph_outline(db, *face, glyph);
  for (auto _ : state) benchmark::DoNotOptimize(font_glyph_outline(db, *face, glyph));
}
BENCHMARK(BM_GlyphOutlineHit);

void BM_GlyphOutlineMiss(benchmark::State& state) {
  FontDatabase& db = warm_database();
  FaceHandle face = font_resolve_family(db, "Calibri", "Regular");
  const std::uint32_t glyph = font_face_glyph_for_char(*face, U'g');
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::lock_guard lock(db.outline_lock);
      db.outline_cache.clear();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(font_glyph_outline(db, *face, glyph));
  }
}
BENCHMARK(BM_GlyphOutlineMiss);

void BM_ScanPerFile(benchmark::State& state) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFonts)) files += entry.is_regular_file();
  base::LogCapture quiet;  // one count line per scan
  for (auto _ : state) {
    quiet.clear();
    auto db = font_database_new({kFonts});
    font_catalog_ensure(*db);
    benchmark::DoNotOptimize(db->catalog.size());
  }
  // items/s is files scanned per second; its inverse is the time per file.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files));
}
BENCHMARK(BM_ScanPerFile)->Unit(benchmark::kMillisecond);

// The catalogue of the machine's own font folders, as a process starts: scanned (argument 0)
// and read back from the catalogue cache (argument 1). The difference is what the cache saves
// each process.
void BM_CatalogueSystemFolders(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  char folder[] = "/tmp/pelnor-font-cache-XXXXXX";
  if (cached && ::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("PELNOR_FONT_CACHE_DIR", cached ? folder : "", 1);
  const auto dirs = font_directories();
  base::LogCapture quiet;
  if (cached) {
    auto first = font_database_new(dirs);
    font_catalog_ensure(*first);  // fills the cache
  }
  std::size_t entries = 0;
  for (auto _ : state) {
    quiet.clear();
    auto db = font_database_new(dirs);
    font_catalog_ensure(*db);
    entries = db->catalog.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
  ::unsetenv("PELNOR_FONT_CACHE_DIR");
  if (cached) std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CatalogueSystemFolders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fonts_db_bench
