// The folder of pictures that Google made: names, deck pictures, pruning and page reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_paths.h"
#include "templates/thumb_cache.h"
#include "testing/temp_home.h"

namespace pelnor::templates {
namespace {

namespace fs = std::filesystem;

class ThumbCache : public ::testing::Test {
 protected:
  fs::path cache() const { return *thumb_cache_dir(); }
  // Creates the parent folders first, because ofstream does not and would fail silently.
  static void touch(const fs::path& path, std::string_view bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Built anew for each test, so cached files do not carry over from one to the next.
  testing::TempHome home_;
};

TEST_F(ThumbCache, NameParts) {
  // Each replaced character gives one underscore, with no merging: "/../" becomes four. An
  // accented letter counts once although it is two bytes in UTF-8, and an empty name still gives a
  // usable path part.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1AbC.dE_f", "1AbC_dE_f"}, {"", "_"}, {"a b", "a_b"}, {"d\u00e9j\u00e0-vu", "d_j_-vu"}, {"x/../y", "x____y"},
  };
  for (const auto& [given, cleaned] : cases) EXPECT_EQ(thumb_name_part(given), cleaned) << given;
}

TEST_F(ThumbCache, DeckPicturesAndPruning) {
  const auto path = deck_thumb_path("deck.1", "p1", "abc");
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, cache() / "decks" / "deck_1" / "p1-abc.png");
  EXPECT_TRUE(fs::is_directory(path->parent_path()));
  EXPECT_EQ(cache(), *app::app_data_dir() / "google-thumbs");

  const fs::path folder = path->parent_path();
  for (const char* name : {"p1-abc.png", "p1-old.png", "p10-x.png", "p1-2-ffee.png", "p2-old.png"}) touch(folder / name);
  // Only older pictures of "p1" go; the path passed last is kept. Matching on the bare prefix
  // "p1-" would also delete "p1-2-ffee.png".
  deck_thumbs_prune(folder, "p1", *path);
  EXPECT_TRUE(fs::exists(folder / "p1-abc.png"));
  EXPECT_FALSE(fs::exists(folder / "p1-old.png"));
  EXPECT_TRUE(fs::exists(folder / "p10-x.png"));
  EXPECT_TRUE(fs::exists(folder / "p1-2-ffee.png"));  // slide "p1-2" is another slide
  EXPECT_TRUE(fs::exists(folder / "p2-old.png"));
  deck_thumbs_prune(home_.home() / "no-such-folder", "p1", *path);  // left alone
}

TEST_F(ThumbCache, PagesReadOnlyInsideTheFolder) {
  const fs::path inside = cache() / "decks" / "d" / "p-1.png";
  touch(inside, "\x89PNG");
  EXPECT_EQ(gslides_cached_png(inside.string()).value(), "\x89PNG");
  // ".." from outside that resolves inside is accepted.
  const fs::path around = home_.home() / "elsewhere";
  // The folder must exist for ".." to be resolved through it.
  fs::create_directories(around);
  EXPECT_TRUE(gslides_cached_png((around / ".." / fs::relative(inside, home_.home())).string()).has_value());

  // Its path begins with the same characters as the cache folder's, so a plain string prefix check
  // would let it in.
  const fs::path sibling = cache().parent_path() / "google-thumbs-x" / "p.png";
  touch(sibling);
  const fs::path outside = home_.home() / "secret.png";
  touch(outside);
  for (const fs::path& refused : {sibling, outside, cache().parent_path()}) {
    EXPECT_EQ(gslides_cached_png(refused.string()).error(), "Only images in Hub's thumbnail cache can be read here.")
        << refused;
  }
  // The link lies inside the cache but its target does not, and the target decides.
  fs::create_symlink(outside, cache() / "link.png");
  EXPECT_EQ(gslides_cached_png((cache() / "link.png").string()).error(),
            "Only images in Hub's thumbnail cache can be read here.");
  // A missing file inside the folder gets its own message, distinct from a refusal.
  EXPECT_EQ(gslides_cached_png((cache() / "gone.png").string()).error(), "That image is no longer cached.");
}

}  // namespace
}  // namespace pelnor::templates
