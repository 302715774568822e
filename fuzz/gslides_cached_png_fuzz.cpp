// Fuzzes the path check of the cached Google picture reader with any path text: paths starting
// in the cache, beside it and elsewhere, relative paths, "..", links and odd bytes.
// The cache holds one picture and two links: one to a file outside, one to a folder outside; a
// file outside links back to the picture; a sibling folder "google-thumbs-x" holds a picture of
// its own. Checks: nothing crashes, and every successful read gives the picture inside the cache.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "templates/thumb_cache.h"

namespace fuzz_gslides_cached_png_fuzz {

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

constexpr std::string_view kScratchPrefix = "cached-png-fuzz-";

// libFuzzer may end the process without running exit handlers: scratch folders of runs that are
// gone are removed when the next run starts.
void remove_stale_scratch() {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kScratchPrefix)) continue;
    const std::string pid_text = name.substr(kScratchPrefix.size());
    const pid_t pid = static_cast<pid_t>(std::atoi(pid_text.c_str()));
    if (pid <= 0 || pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
  }
}

const CacheFixture& fixture() {
  static const CacheFixture made = [] {
    remove_stale_scratch();
    const fs::path scratch = fs::temp_directory_path() / (std::string(kScratchPrefix) + std::to_string(::getpid()));
    fs::create_directories(scratch);
    CacheFixture f;
    f.root = fs::canonical(scratch);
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
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fixture().root, ignored);
    });
    return f;
  }();
  return made;
}

}  // namespace fuzz_gslides_cached_png_fuzz

FUZZ_TARGET(gslides_cached_png_fuzz) {
  using namespace fuzz_gslides_cached_png_fuzz;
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
