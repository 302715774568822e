// Every public deck through the deck load and every slide of it through the hvslide scheme at
// 960 pixels: each answer is a PNG or one of the texts the previews give, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/json.h"
#include "pptx_file/package.h"
#include "slides/hvslide_protocol.h"
#include "slides/slide_render.h"
#include "testing/temp_home.h"

namespace pelnor::slides {
namespace {

namespace fs = std::filesystem;

// Loads each .pptx of the public corpus into a store of its own, then requests the slides that the
// load described through hvslide_answer, using the revision the load returned. A deck may be
// refused, but only with a text that is_load_error knows, most by how they begin and two by a
// phrase found anywhere in them. A new refusal text has to be added there, or the decks that meet
// it fail the test.
bool is_load_error(const std::string& text) {
  for (const char* prefix : {"not a PowerPoint package", "the package has", "unreadable zip entry", "could not read ",
                             "presentation.xml", "the presentation could not be read", "the slide renderer stopped: "})
    if (text.starts_with(prefix)) return true;
  return text.find("unpacks to more than Hub opens") != std::string::npos ||
         text.find("is not UTF-8") != std::string::npos || text.starts_with("XML: ");
}

TEST(PreviewPublicDecks, EveryDeckLoadsOrSaysWhyAndEverySlideAnswers) {
  const auto corpus = testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public"))
    GTEST_SKIP() << "no public decks: ../shared/corpus/pptx-public is absent";
  std::vector<fs::path> decks;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public"))
    if (e.path().extension() == ".pptx") decks.push_back(e.path());
  // Directory iteration has no set order; sorting keeps runs comparable.
  std::sort(decks.begin(), decks.end());
  // A missing folder skips the test, but a folder without decks fails it.
  ASSERT_FALSE(decks.empty());
  int loaded = 0, pictures = 0;
  for (const fs::path& path : decks) {
    // A fresh store for each deck, so no answer can come from a deck loaded earlier.
    SlideStore store;
    const auto bytes = pptx_file::read_deck_file(path);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto described = slide_deck_load_blocking(*bytes, store);
    if (!described) {
      EXPECT_TRUE(is_load_error(described.error())) << path.filename() << ": " << described.error();
      continue;
    }
    ++loaded;
    const std::string revision = (*described)["revision"];
    for (std::size_t i = 0; i < (*described)["slides"].size(); ++i) {
      platform::SchemeRequest request;
      request.url = "hvslide://localhost/" + revision + "/" + std::to_string(i) + ".png?w=960";
      const auto answer = hvslide_answer(store, request);
      // A view, not a copy: copying a picture's bytes one iterator step at a time costs seconds here.
      const std::string_view body(reinterpret_cast<const char*>(answer.body.data()), answer.body.size());
      if (answer.status == 200) {
        EXPECT_EQ(body.substr(0, 8), "\x89PNG\r\n\x1a\n") << path.filename() << " slide " << i;
        ++pictures;
      } else {
        EXPECT_EQ(answer.status, 404) << path.filename() << " slide " << i;
        // The address counts slides from 0 and the texts count from 1: a failure for "/0.png"
        // reads "slide 1 could not be drawn".
        const std::string n = std::to_string(i + 1);
        EXPECT_TRUE(body == "slide " + n + " could not be drawn" || body == "slide " + n + " could not be encoded" ||
                    body == "the presentation has no slide " + n || body == "the presentation has no slide size")
            << path.filename() << " slide " << i << ": " << body;
      }
    }
  }
  // Without this the test would pass even if every deck were refused with a known text.
  EXPECT_GT(loaded, 0);
  RecordProperty("decks", static_cast<int>(decks.size()));
  RecordProperty("loaded", loaded);
  RecordProperty("pictures", pictures);
}

}  // namespace
}  // namespace pelnor::slides
