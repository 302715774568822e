#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/image.h"
#include "base/test/zip_file.h"
#include "base/zip.h"
#include "slide-editor/metafile/sniff.h"
#include "slide-editor/render/images/picture.h"
#include "testing/temp_home.h"

namespace quarvelin::render {
namespace {

namespace fs = std::filesystem;

// Every PNG, JPEG and GIF item under ppt/media/ of the public decks decodes at its own size.
// The items the renderer shows as the missing-picture box are listed in a report beside the
// build (metafiles until their playback is drawn, formats without a decoder, damaged files).
TEST(RenderCorpus, EveryPngJpegAndGifMediaItemDecodesAtItsOwnSize) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no media to decode";
  }
  std::ofstream report(fs::path(RENDER_CORPUS_OUT).parent_path() / "corpus-media-missing-box.txt");
  int decoded = 0;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) {
    if (e.path().extension() != ".pptx") continue;
    auto archive = base::test::open_zip_file(e.path());
    if (!archive) continue;  // unreadable decks are the package reader's to report
    for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
      const auto name = archive->entry_name(i);
      if (!name || !name->starts_with("ppt/media/")) continue;
      const auto text = archive->read(i);
      if (!text) continue;
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
      const auto format = base::sniff_image_format(bytes);
      const std::string where = e.path().filename().string() + ":" + *name;
      if (format == base::ImageFormat::png || format == base::ImageFormat::jpeg || format == base::ImageFormat::gif) {
        const auto size = base::probe_image(bytes);
        ASSERT_TRUE(size) << where << ": " << size.error();
        const auto longer = std::max(size->width, size->height);
        std::uint32_t size_class = 16;
        while (size_class < longer && size_class < 32768) size_class *= 2;
        const auto image = decode_picture(bytes, size_class);
        ASSERT_TRUE(image) << where;
        EXPECT_EQ(image->width, size->width) << where;
        EXPECT_EQ(image->height, size->height) << where;
        ++decoded;
        continue;
      }
      if (decode_picture(bytes, 1024)) continue;
      const char* why = metafile::metafile_sniff(bytes) ? "metafile" : "no decoder for this format";
      report << where << "\t" << why << "\n";
    }
  }
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace quarvelin::render
