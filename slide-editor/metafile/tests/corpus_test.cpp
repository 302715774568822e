// The public sample metafiles: loose EMF and WMF files and those inside the sample decks.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/test/zip_file.h"
#include "base/zip.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/dump.h"
#include "slide-editor/metafile/sniff.h"
#include "testing/temp_home.h"

namespace quarvelin::metafile {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Sample {
  std::string name;  // file name, or deck!entry
  Bytes bytes;
};

// Takes the name by value so it can be lowered in place, which lets "IMAGE1.EMF" match. The
// lambda's parameter is unsigned char because std::tolower is undefined for negative values.
bool metafile_name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.ends_with(".emf") || name.ends_with(".wmf");
}

// Gives nullopt when the corpus folder is absent, which the tests turn into a skip. A folder that
// is there but yields no samples gives an empty vector instead, and EverySampleParsesAndPlays
// fails on that.
std::optional<std::vector<Sample>> corpus_samples() {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) return std::nullopt;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) files.push_back(e.path());
  // directory_iterator has no defined order. Sorting keeps the sample order, and with it the first
  // match in find, the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<Sample> out;
  for (const auto& f : files) {
    if (metafile_name(f.filename().string())) {
      std::ifstream in(f, std::ios::binary);
      out.push_back({f.filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
    } else if (f.extension() == ".pptx") {
      auto zip = base::test::open_zip_file(f);
      if (!zip) continue;
      for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
        const auto name = zip->entry_name(i);
        if (!name || !metafile_name(*name)) continue;
        const auto data = zip->read(i);
        if (!data) continue;
        out.push_back({f.filename().string() + "!" + *name, Bytes(data->begin(), data->end())});
      }
    }
  }
  return out;
}

// Matches any part of the name and returns the first hit, or null. The pointer goes into the
// caller's vector, so it lasts only as long as that vector stays alive and unchanged.
const Sample* find(const std::vector<Sample>& samples, std::string_view part) {
  for (const auto& s : samples) {
    if (s.name.find(part) != std::string::npos) return &s;
  }
  return nullptr;
}

TEST(MetafileCorpus, EverySampleParsesAndPlays) {
  const auto samples = corpus_samples();
  if (!samples) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  ASSERT_FALSE(samples->empty());
  for (const auto& s : *samples) {
    EXPECT_TRUE(metafile_sniff(s.bytes)) << s.name;
    auto drawing = metafile_parse(s.bytes);
    // Samples from this deck pass the sniff above yet have nothing to play, so the parse must fail
    // with exactly NoRecords.
    if (s.name.starts_with("bug65228.pptx!")) {
      ASSERT_FALSE(drawing) << s.name;
      EXPECT_EQ(drawing.error(), MetafileError::NoRecords) << s.name;
      continue;
    }
    // The message is evaluated only when the assertion fails, so error() is read only if there is
    // an error. ASSERT also ends the test here, leaving later samples unchecked.
    ASSERT_TRUE(drawing) << s.name << ": error " << static_cast<int>(drawing.error());
    EXPECT_GT(drawing->width, 0) << s.name;
    EXPECT_GT(drawing->height, 0) << s.name;
    EXPECT_FALSE(drawing->items.empty()) << s.name;
    const auto commands = metafile_play_cropped(*drawing, {0, 0, 800, 600}, {0, 0, 0, 0});
    EXPECT_LE(commands.size(), drawing->items.size()) << s.name;
    // Taking moves pixels out of the items, so it runs after the play. Results are dropped: the
    // loop only shows that the call copes with the items of real drawings.
    for (auto& item : drawing->items) (void)bitmap_take_rgba(item);
  }
}

TEST(MetafileCorpus, KnownPictures) {
  const auto samples = corpus_samples();
  if (!samples) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  const Sample* wrench = find(*samples, "wrench.emf");
  ASSERT_NE(wrench, nullptr);
  const auto w = metafile_parse(wrench->bytes);
  ASSERT_TRUE(w);
  EXPECT_NEAR(w->width, 168.32, 0.01);
  EXPECT_NEAR(w->height, 101.88, 0.01);

  const Sample* image24 = find(*samples, "Vertiefungsvortrag_elektronik.pptx!ppt/media/image24.emf");
  ASSERT_NE(image24, nullptr);
  auto photo = metafile_parse(image24->bytes);
  ASSERT_TRUE(photo);
  EXPECT_NEAR(photo->width, 397.39, 0.01);
  EXPECT_NEAR(photo->height, 297.18, 0.01);
  const auto bitmaps = std::count_if(photo->items.begin(), photo->items.end(),
                                     [](const DrawItem& i) { return std::holds_alternative<BitmapItem>(i); });
  EXPECT_EQ(bitmaps, 1);

  const Sample* eof_only = find(*samples, "bug65228.pptx!");
  ASSERT_NE(eof_only, nullptr);
  EXPECT_EQ(eof_only->bytes.size(), 188u);
}

// Every sample's text form against its reviewed golden file; METAFILE_UPDATE_GOLDENS=1 rewrites
// the files instead (review the differences before committing them).
TEST(MetafileCorpus, DumpsMatchGoldens) {
  const auto samples = corpus_samples();
  if (!samples) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  const fs::path dir = pelnor::testing::source_dir() / "slide-editor" / "metafile" / "tests" / "golden";
  // Only the presence of the variable counts: any value, even 0, switches to rewriting, and then
  // nothing is compared.
  const bool update = std::getenv("METAFILE_UPDATE_GOLDENS") != nullptr;
  for (const auto& s : *samples) {
    std::string file = s.name;
    // Flattens deck entries into one folder: "a.pptx!ppt/media/image1.emf" is kept as
    // "a.pptx_ppt_media_image1.emf.txt".
    std::replace(file.begin(), file.end(), '!', '_');
    std::replace(file.begin(), file.end(), '/', '_');
    const fs::path golden = dir / (file + ".txt");
    const std::string dump = metafile_dump_text(s.bytes);
    if (update) {
      fs::create_directories(dir);
      // Written and read back in binary mode, so line ends are not translated and the comparison
      // is byte for byte.
      std::ofstream(golden, std::ios::binary) << dump;
      continue;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden for " << s.name << " at " << golden;
    const std::string want{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(dump, want) << s.name;
  }
}

}  // namespace
}  // namespace quarvelin::metafile
