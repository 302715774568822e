// Many threads on one fresh database, as render threads use it. Run under the thread
// sanitizer to check the locking, and anywhere to check that each family is read once.
#include <gtest/gtest.h>

#include <thread>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/fallback.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

constexpr int kThreads = 8;

// Gives every thread its own copy of work and its index from 0 to 7. A lambda that captures by
// reference still shares what it captured, so those objects must outlive the joins. Nothing
// returns before all threads have ended, which lets the callers read results without a lock.
template <class F>
void on_threads(F work) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();
}

TEST(FontDatabaseThreads, FamiliesResolvedAtOnceAreReadOnce) {
  auto db = font_database_new({testing::fixture_windir() / "Fonts"});
  const std::vector<std::pair<const char*, const char*>> requests = {
      {"Calibri", "Bold"}, {"Cambria", "Regular"}, {"Helv", "Regular"}, {"Tms Rmn", "Bold"},
      {"Aptos Display", "Regular"}, {"Courier New", "Regular"}, {"Segoe UI", "Italic"}};
  on_threads([&](int t) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      // Each thread starts one request further on, so different families are loading at the same
      // moment. With seven requests and eight threads, threads 0 and 7 both start at Calibri and
      // race for the same files.
      const auto& [family, style] = requests[(i + t) % requests.size()];
      FaceHandle face = font_resolve_family(*db, family, style);
      EXPECT_FALSE(face->family.empty());
      font_glyph_outline(*db, *face, font_face_glyph_for_char(*face, U'A' + t));
    }
  });
  const auto counts = db->file_read_counts();
  EXPECT_FALSE(counts.empty());
  // Two threads that both loaded one family would leave a count of 2 for its file.
  for (const auto& [path, count] : counts) EXPECT_EQ(count, 1) << path;
  EXPECT_EQ(font_resolve_family(*db, "Calibri", "Bold")->family, "Carlito");
}

TEST(FontDatabaseThreads, FallbacksAndResolutionTogether) {
  auto db = font_database_new({testing::fixture_windir() / "Fonts"});
  const std::vector<std::u32string> clusters = {U"\u0627", U"\u05D0", U"\U0001F600", U"\u4E2D", U"\U0010FFFD",
                                                U"\u263A\uFE0E", U"a", U"\u0E01"};
  // Sized before the threads start and never resized while they run. Thread t appends to
  // families[t] alone, so the vectors need no lock.
  std::vector<std::vector<std::string>> families(kThreads);
  on_threads([&](int t) {
    FaceHandle run = font_resolve_family(*db, "Calibri", t % 2 ? "Bold" : "Regular");
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      const std::vector<FaceHandle> current = {run};
      FaceHandle face = font_fallback_for_text(*db, clusters[i], current, "Regular");
      // The face found for U+10FFFD is not compared, but an entry is still pushed so that
      // positions in families[t] match those in clusters.
      families[t].push_back(clusters[i] == U"\U0010FFFD" ? "" : face->family);
      font_face_has_color_glyphs(*face);
      font_glyph_outline(*db, *face, font_face_glyph_for_char(*face, clusters[i][0]));
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(families[t][0], "Noto Naskh Arabic");
    EXPECT_EQ(families[t][1], "Noto Sans Hebrew");
    EXPECT_EQ(families[t][2], "Fixture Color Emoji");
    EXPECT_EQ(families[t][3], "Noto Sans CJK SC");
  }
  // Registration never duplicates a (family, style).
  auto faces = db->faces_snapshot();
  // Starting j at i + 1 compares each pair once and no face with itself.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    for (std::size_t j = i + 1; j < faces.size(); ++j) {
      EXPECT_FALSE(faces[i]->family == faces[j]->family && faces[i]->style == faces[j]->style)
          << faces[i]->family << " " << faces[i]->style;
    }
  }
}

}  // namespace
}  // namespace quarvelin::fonts
