/*
 * Checks how font folders become a catalogue of family and style names. The environment gives the
 * list of folders; the scan walks them within limits on depth, entry count, file size and faces
 * per collection, and reads names from the files that qualify. Most tests write a small tree into
 * a temporary folder and compare the result of scan(), which uses a new database each time. The
 * on-disk catalogue is switched off for the whole run, and only the last test turns it on, to
 * check that it is used just as long as the folders stay unchanged.
 */
#include "slide-editor/fonts/fontdb/scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/fonts/fontdb/catalog_cache.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/tests/font_fixtures.h"

namespace quarvelin::fonts {
namespace {

namespace fs = std::filesystem;
using pelnor::testing::ScopedEnv;
using pelnor::testing::TempDir;
using pelnor::testing::write_bytes;
using testing::made_font_bytes;

using Pair = std::pair<std::string, std::string>;

// Nothing is kept in memory between calls, so a repeated scan sees the folders as they are now, or
// the stored catalogue when one is enabled. The scanned flag must be set even if no font was
// found.
std::vector<CatalogEntry> scan(const std::vector<fs::path>& dirs) {
  auto db = font_database_new(dirs);
  font_catalog_ensure(*db);
  EXPECT_TRUE(db->scanned);
  return db->catalog;
}

// Sorted because folders list their files in no fixed order. A file with two catalogue entries
// appears twice.
std::vector<std::string> file_names(const std::vector<CatalogEntry>& catalog) {
  std::vector<std::string> names;
  for (const auto& e : catalog) names.push_back(e.path.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the catalogue's order, so tests of a single file also check the order of its faces and
// names.
std::vector<Pair> pairs(const std::vector<CatalogEntry>& catalog) {
  std::vector<Pair> out;
  for (const auto& e : catalog) out.emplace_back(e.family, e.style);
  return out;
}

TEST(FontDirectories, FollowTheEnvironment) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;  // value nullptr: unset
    std::vector<fs::path> expected;
  };
  // WINDIR replaces the usual folders instead of adding to them, and the paths need not exist.
  // PELNOR_FONT_DIRS is split at colons and comes last: its empty part is dropped, and
  // /usr/share/fonts keeps its earlier place instead of appearing twice.
  const Case cases[] = {
      {"WINDIR set",
       {{"WINDIR", "/win"}, {"LOCALAPPDATA", nullptr}, {"PELNOR_FONT_DIRS", nullptr}},
       {"/win/Fonts"}},
      {"WINDIR and LOCALAPPDATA set",
       {{"WINDIR", "/win"}, {"LOCALAPPDATA", "/local"}, {"PELNOR_FONT_DIRS", nullptr}},
       {"/win/Fonts", "/local/Microsoft/Windows/Fonts", "/local/Microsoft/FontCache/4/CloudFonts"}},
      {"neither set: the usual folders",
       {{"WINDIR", nullptr}, {"LOCALAPPDATA", nullptr}, {"PELNOR_FONT_DIRS", nullptr}, {"HOME", "/home/u"},
        {"XDG_DATA_HOME", nullptr}},
       {"/usr/share/fonts", "/usr/local/share/fonts", "/home/u/.local/share/fonts", "/home/u/.fonts"}},
      {"XDG_DATA_HOME and the setting, duplicates dropped",
       {{"WINDIR", nullptr}, {"LOCALAPPDATA", nullptr}, {"HOME", "/home/u"}, {"XDG_DATA_HOME", "/xdg"},
        {"PELNOR_FONT_DIRS", "/extra:/usr/share/fonts::/extra2"}},
       {"/usr/share/fonts", "/usr/local/share/fonts", "/xdg/fonts", "/home/u/.fonts", "/extra", "/extra2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    for (const auto& [name, value] : c.env) {
      if (value) {
        env.set(name, value);
      } else {
        env.unset(name);
      }
    }
    EXPECT_EQ(font_directories(), c.expected);
  }
}

TEST(SystemScan, OnlyFontExtensionsAreCandidates) {
  TempDir dir;
  const std::string font = made_font_bytes("id1_only.ttf");
  for (const char* name : {"Arial.TTF", "Code.OTC", "x.otf", "y.ttc", "font.ttf2", "font.woff", "ttf", ".ttf"}) {
    write_bytes(dir.path() / name, font);
  }
  EXPECT_EQ(file_names(scan({dir.path()})),
            (std::vector<std::string>{"Arial.TTF", "Code.OTC", "x.otf", "y.ttc"}));
  // The extension as std::filesystem::path gives it: from the last dot, not a leading one.
  const std::pair<const char*, bool> names[] = {{"a.TtF", true},  {"a.tt", false}, {".ttf", false},
                                                {"..ttf", true},  {"a.ttf.", false}, {"a.b.otc", true},
                                                {"..", false},    {"ttf", false},   {"a.ttf2", false}};
  // Here font is the expected answer and hides the font bytes above. In ..ttf the last dot is not
  // the leading one, so the extension is .ttf; a.ttf. ends in a bare dot and has none that counts.
  for (const auto& [name, font] : names) EXPECT_EQ(is_font_file_name(name), font) << name;
}

TEST(SystemScan, FileSizeLimits) {
  TempDir dir;
  write_bytes(dir.path() / "x12.ttf", std::string(12, 'x'));
  write_bytes(dir.path() / "x13.ttf", std::string(13, 'x'));
  EXPECT_FALSE(open_font_file(dir.path() / "x12.ttf", kMinFontFileSize, kMaxFontFileSize).has_value());
  EXPECT_TRUE(open_font_file(dir.path() / "x13.ttf", kMinFontFileSize, kMaxFontFileSize).has_value());
  // The same 13-byte file is refused once the upper limit is 12, so both bounds are enforced when
  // the file is opened.
  EXPECT_FALSE(open_font_file(dir.path() / "x13.ttf", 0, 12).has_value());
  // Passing the size check is not enough: x13.ttf opens, but holds no font and gives no entry.
  EXPECT_TRUE(scan({dir.path()}).empty());
}

TEST(SystemScan, CollectionsAreLimitedAndCheckedForLength) {
  TempDir dir;
  const std::string font = made_font_bytes("id1_only.ttf");
  write_bytes(dir.path() / "many.ttc", testing::collection_of(font, 300, 300));
  // The collection lists 300 faces of one name each, and reading stops at 256.
  EXPECT_EQ(scan({dir.path()}).size(), 256u);
  fs::remove(dir.path() / "many.ttc");
  // The header claims 300 faces, which needs 12 + 4 * 300 = 1212 bytes, but the file ends after
  // ten offsets at 52. The whole file is dropped; the ten listed faces are not tried.
  write_bytes(dir.path() / "cut.ttc", testing::collection_of(font, 300, 10));
  EXPECT_TRUE(scan({dir.path()}).empty());
  fs::remove(dir.path() / "cut.ttc");
  write_bytes(dir.path() / "pair.ttc", made_font_bytes("pair.ttc"));
  EXPECT_EQ(pairs(scan({dir.path()})), (std::vector<Pair>{{"Pair Sans", "Regular"}, {"Pair Sans", "Bold"}}));
}

TEST(SystemScan, NamePairsPerFace) {
  struct Case {
    const char* file;
    std::vector<Pair> expected;
  };
  // One face can give two entries: first its typographic family and style, then the older family
  // name that contains the style, so that either name finds the file. With only the older names
  // present there is a single entry.
  const Case cases[] = {
      {"segoe_semibold.ttf", {{"Segoe UI", "Semibold"}, {"Segoe UI Semibold", "Regular"}}},
      {"id1_only.ttf", {{"Arial", "Bold"}}},
      {"typo_names.ttf", {{"Inter", "Semi Bold"}, {"Inter Semi Bold", "Regular"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    write_bytes(dir.path() / c.file, made_font_bytes(c.file));
    EXPECT_EQ(pairs(scan({dir.path()})), c.expected);
  }
}

TEST(SystemScan, FacesWithoutOutlinesOrNamesGiveNothing) {
  TempDir dir;
  const std::string names = testing::name_table_of({{1, "Bitmap Only"}, {2, "Regular"}});
  write_bytes(dir.path() / "bitmap.ttf", testing::sfnt_of({{"EBDT", "bitmaps"}, {"name", names}}));
  write_bytes(dir.path() / "nameless.ttf", testing::sfnt_of({{"glyf", "outlines"}, {"head", std::string(54, '\0')}}));
  write_bytes(dir.path() / "garbage.ttf", std::string(4000, '\x7f'));
  // The same outline tag and name table do give an entry: the name table alone parses.
  write_bytes(dir.path() / "outlined.ttf", testing::sfnt_of({{"glyf", "outlines"}, {"name", names}}));
  // The one entry comes from outlined.ttf, although bitmap.ttf carries the same names. The outline
  // data is plain text, so the presence of the table is what counts, not its contents.
  EXPECT_EQ(pairs(scan({dir.path()})), (std::vector<Pair>{{"Bitmap Only", "Regular"}}));
}

TEST(SystemScan, DepthLinksAndSpecialFilesAreBounded) {
  TempDir dir;
  const std::string font = made_font_bytes("id1_only.ttf");
  fs::path deep = dir.path();
  for (int depth = 1; depth <= 13; ++depth) {
    deep /= "d" + std::to_string(depth);
    write_bytes(deep / ("depth" + std::to_string(depth) + ".ttf"), font);
  }
  TempDir outside;
  write_bytes(outside.path() / "linked.ttf", font);
  fs::create_directory_symlink(outside.path(), dir.path() / "linked-folder");
  fs::create_symlink(outside.path() / "linked.ttf", dir.path() / "link.ttf");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.ttf").c_str(), 0600), 0);
  const auto names = file_names(scan({dir.path()}));
  // Exactly the files at depths 1 to 12 are left, so this count also rules out link.ttf and
  // fifo.ttf, which no line below mentions.
  EXPECT_EQ(names.size(), 12u);
  EXPECT_NE(std::find(names.begin(), names.end(), "depth12.ttf"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "depth13.ttf"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "linked.ttf"), names.end());
}

TEST(SystemScan, OneFolderInTwoSpellingsIsReadOnce) {
  TempDir dir;
  write_bytes(dir.path() / "Fonts/a.ttf", made_font_bytes("id1_only.ttf"));
  fs::create_directory_symlink(dir.path() / "Fonts", dir.path() / "alias");
  // Folders must be told apart by what they are and not by their path text; otherwise Fonts/.
  // alone would add the font a second time.
  EXPECT_EQ(scan({dir.path() / "Fonts", dir.path() / "alias", dir.path() / "Fonts/."}).size(), 1u);
}

TEST(SystemScan, SaysNothingWhenTheScanGoesRight) {
  TempDir dir;
  write_bytes(dir.path() / "a.ttf", made_font_bytes("segoe_semibold.ttf"));
  base::LogCapture log;
  EXPECT_EQ(scan({dir.path()}).size(), 2u);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(SystemScan, StopsAfterTheEntryLimit) {
  TempDir fonts;
  // The crowded folder lives in memory where it can: on a disk file system 200,000 entries
  // take seconds to make and as long to remove. They are hard links, a new file every 60,000
  // (below every file system's link limit), named relative to the open folder.
  ScopedEnv in_memory;
  // Set after the fonts folder is made and before the crowded one, so only the latter moves.
  // Creating entries in a folder needs both write and search permission.
  if (::access("/dev/shm", W_OK | X_OK) == 0) in_memory.set("TMPDIR", "/dev/shm");
  TempDir crowded;
  write_bytes(fonts.path() / "a.ttf", made_font_bytes("id1_only.ttf"));
  // The last folder is read first: the font is among the first entries, and the crowded
  // folder brings the count to 200,001.
  const base::UniqueFd folder(::open(crowded.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder);
  std::string target;
  for (std::uint64_t i = 0; i < kScanEntryLimit; ++i) {
    const std::string name = "f" + std::to_string(i);
    // The modulo test comes first, so no link is tried at 0, 60,000, 120,000 and 180,000, where a
    // new target file is due. If a link fails, the code below makes a real file, which then
    // becomes the target for the next names.
    if (i % 60'000 != 0 && ::linkat(folder.get(), target.c_str(), folder.get(), name.c_str(), 0) == 0) continue;
    // The first of each group, or a file of its own where the file system has no hard links.
    const int fd = ::openat(folder.get(), name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
    target = name;
  }
  base::LogCapture log;
  // The entry found before the limit is kept: stopping ends the walk but does not discard the
  // catalogue.
  EXPECT_EQ(scan({crowded.path(), fonts.path()}).size(), 1u);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[quarvelin_fonts::fontdb] font scan stopped after 200000 entries"}));
}

TEST(SystemScan, FaceNamesReadFromAnOpenFile) {
  TempDir dir;
  write_bytes(dir.path() / "p.ttc", made_font_bytes("pair.ttc"));
  auto file = open_font_file(dir.path() / "p.ttc", kMinFontFileSize, kMaxFontFileSize);
  ASSERT_TRUE(file.has_value());
  auto header = file_read_at(file->fd.get(), 0, 16);
  ASSERT_TRUE(header.has_value());
  // A collection header has 12 bytes before its offsets, so the first face's offset fills bytes 12
  // to 15, the last of the 16 read above.
  const std::uint32_t first_face = *read_u32(*header, 12);
  EXPECT_EQ(font_file_face_names(file->fd.get(), first_face), (std::vector<Pair>{{"Pair Sans", "Regular"}}));
  EXPECT_TRUE(font_file_face_names(file->fd.get(), 1u << 30).empty());
  // Only two of the four bytes exist there; a read that cannot be filled gives nothing instead of
  // a short result.
  EXPECT_FALSE(file_read_at(file->fd.get(), file->size - 2, 4).has_value());
}

// The catalogue of unchanged folders is read back from the cache; any change to a folder's
// font files, and a damaged cache file, bring a fresh scan.
TEST(CatalogueCache, ReusedUntilTheFoldersChange) {
  TempDir fonts;
  TempDir cache;
  ScopedEnv env;
  // This has to precede the first scan, which is expected to leave the cache file behind. The
  // cache lies outside the scanned folder, so writing it does not touch the fonts.
  env.set("PELNOR_FONT_CACHE_DIR", cache.path().string());
  fs::create_directory(fonts.path() / "sub");
  write_bytes(fonts.path() / "sub/a.ttf", made_font_bytes("id1_only.ttf"));
  const std::vector<fs::path> dirs = {fonts.path()};
  EXPECT_EQ(pairs(scan(dirs)), (std::vector<Pair>{{"Arial", "Bold"}}));
  const auto file = font_catalog_cache_file(dirs);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(fs::exists(*file));
  EXPECT_NE(font_catalog_cache_file({cache.path()}), file);  // one file per set of folders

  // A stored catalogue under the folders' key stands for the scan.
  const auto key = font_folders_key(dirs);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(font_folders_key(dirs), key);
  // No font in the folder has this name, so seeing it in the next scan proves that the cache was
  // read.
  ASSERT_TRUE(font_catalog_cache_write(*file, *key, {{"Cached", "Regular", fonts.path() / "sub/a.ttf"}}));
  EXPECT_EQ(pairs(scan(dirs)), (std::vector<Pair>{{"Cached", "Regular"}}));

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::vector<Pair> expected;
  };
  // The changes build on each other: after the third step only b.ttf is left, and the fourth
  // leaves the folders alone, so its result is the same. The damaged file claims one byte more for
  // the key than it contains.
  const Change changes[] = {
      {"a file rewritten in place", [&] { write_bytes(fonts.path() / "sub/a.ttf", made_font_bytes("no_style.ttf")); },
       {{"Plain Family", "Regular"}}},
      {"a file added", [&] { write_bytes(fonts.path() / "b.ttf", made_font_bytes("id1_only.ttf")); },
       {{"Arial", "Bold"}, {"Plain Family", "Regular"}}},
      {"a file removed", [&] { fs::remove(fonts.path() / "sub/a.ttf"); }, {{"Arial", "Bold"}}},
      {"a damaged cache", [&] { write_bytes(*file, "pelnor font catalogue 2\n" + std::to_string(key->size() + 1) + ":" + *key); }, {{"Arial", "Bold"}}},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const auto before = font_folders_key(dirs);
    // Stored under the key that is valid just before the change, so a scan that wrongly trusted
    // the cache would return Stale.
    ASSERT_TRUE(font_catalog_cache_write(*file, *before, {{"Stale", "Regular", fonts.path() / "x.ttf"}}));
    c.apply();
    auto found = pairs(scan(dirs));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected);
    // The fresh scan was stored under the new key.
    auto stored = font_catalog_cache_read(*file, *font_folders_key(dirs));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), c.expected.size());
  }
  EXPECT_FALSE(font_catalog_cache_read(*file, "another key").has_value());

  // An empty setting keeps no cache.
  env.set("PELNOR_FONT_CACHE_DIR", "");
  EXPECT_FALSE(font_catalog_cache_file(dirs).has_value());
}

}  // namespace
}  // namespace quarvelin::fonts
