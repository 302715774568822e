// Fuzzes the path check of the cached Google picture reader with any path text: absolute paths
// under the cache, beside it and elsewhere, relative paths, "..", links and odd bytes.
// The cache holds one picture and two links: one to a file outside, one to a folder outside; a
// file outside links back to the picture; a sibling folder "google-thumbs-x" holds a picture of
// its own. Checks: nothing crashes, and every successful read gives the picture inside the cache.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "templates/thumb_cache.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInside = "inside picture";

struct CacheFixture {
  fs::path root;   // the temporary folder around everything
  fs::path cache;  // google-thumbs in the app data folder
  fs::path deck;   // one deck's folder in the cache
};

void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

const CacheFixture& fixture() {
  static const CacheFixture made = [] {
    std::string name = (fs::temp_directory_path() / "cached-png-fuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    CacheFixture f;
    f.root = fs::canonical(name);
    ::unsetenv("HALVESTROM_EVAL");
    ::setenv("XDG_DATA_HOME", (f.root / "data").c_str(), 1);
    auto cache = pelnor::templates::thumb_cache_dir();
    if (!cache) std::abort();
    f.cache = fs::canonical(*cache);
    f.deck = f.cache / "decks" / "d";
    fs::create_directories(f.deck);
    write(f.deck / "p1-aa.png", kInside);
    write(f.root / "outside.png", "outside picture");
    fs::create_directories(f.cache.parent_path() / "google-thumbs-x");
    write(f.cache.parent_path() / "google-thumbs-x" / "p.png", "sibling picture");
    fs::create_symlink(f.root / "outside.png", f.deck / "out-link.png");
    fs::create_directory_symlink(f.root, f.deck / "dir-link");
    fs::create_symlink(f.deck / "p1-aa.png", f.root / "in-link.png");
    // Relative paths resolve from the deck's folder.
    fs::current_path(f.deck);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fixture().root, ignored);
    });
    return f;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CacheFixture& f = fixture();
  if (size == 0) return 0;
  const std::string starts[] = {
      "", f.deck.string() + "/", f.cache.string() + "/", f.cache.parent_path().string() + "/", f.root.string() + "/", "/",
  };
  const std::string path =
      starts[data[0] % std::size(starts)] + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto read = pelnor::templates::gslides_cached_png(path);
  if (read && *read != kInside) std::abort();
  return 0;
}
