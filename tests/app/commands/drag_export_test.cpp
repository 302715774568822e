// Drag-out files of a chart picture: reading the pictures, choosing the name, the new folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "base/encode.h"
#include "base/fs.h"
#include "commands/drag_export.h"
#include "testing/temp_home.h"

namespace pelnor::commands {
namespace {

namespace fs = std::filesystem;

// Only the 8 signature bytes, not a whole picture. That is enough because these tests compare
// bytes and never decode an image. In base64 it is iVBORw0KGgo=, from which the damaged texts
// below are made.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Binary mode keeps the line-end bytes of the signature as they are. A file that cannot be opened
// reads as empty, so a comparison with real content fails.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name is trimmed, cut to its last path part and kept only if it ends in .png in either case.
// Anything else becomes chart.png.
TEST(DragExportName, KeepsOnlyAUsablePngName) {
  struct Case {
    std::optional<std::string> given;
    std::string name;
  };
  // Both slash directions separate folders, and trailing "/" and "/./" are passed over, so
  // "a/b.png/./" gives b.png. A final ".." leaves no usable name. The last case passes its length
  // of 6 explicitly, because a plain literal would end at the zero byte.
  const Case cases[] = {
      {std::nullopt, "chart.png"},
      {"", "chart.png"},
      {"   ", "chart.png"},
      {"report.pdf", "chart.png"},
      {"Sales.PNG", "Sales.PNG"},
      {"  q3.png  ", "q3.png"},
      {"../../etc/x.png", "x.png"},
      {"..\\..\\x.png", "x.png"},
      {"a/b.png/./", "b.png"},
      {"a/..", "chart.png"},
      {"/", "chart.png"},
      {"..", "chart.png"},
      {std::string("x\0.png", 6), "chart.png"},
  };
  for (const Case& c : cases) {
    // The view points into the case itself, which outlives the call.
    EXPECT_EQ(drag_file_name(c.given ? std::optional<std::string_view>(*c.given) : std::nullopt), c.name)
        << (c.given ? *c.given : "(none)");
  }
}

// Surrounding blanks and the data URL prefix are taken off before decoding, and offsets in the
// errors count from what is left.
TEST(DragExportPicture, DecodesTrimmedDataUrlsAndNamesTheFirstBadPosition) {
  const std::string b64 = base::base64_encode(kSignature);
  struct Case {
    std::string text;
    std::string result;  // the bytes, or "!" and the error
  };
  // The prefix must match in case: "DATA:" is decoded as base64 and fails at its colon, offset 4.
  // In "iVB=" the B has the value 1, so the two low bits that padding leaves unused are not zero.
  const Case cases[] = {
      {"  data:image/png;base64," + b64 + " \n", kSignature},
      {b64, kSignature},
      {"data:image/png;base64,", ""},  // 22 bytes: the prefix goes, nothing is left
      {"", ""},
      {"DATA:image/png;base64," + b64, "!invalid png base64: invalid character 0x3a at offset 4"},
      {"iVBO!w0K", "!invalid png base64: invalid character 0x21 at offset 4"},
      {"iVBORw0", "!invalid png base64: invalid length 7, not a multiple of 4"},
      {"iV=ORw0K", "!invalid png base64: invalid padding at offset 2"},
      {"iVB=", "!invalid png base64: non-zero unused bits at offset 2"},
  };
  for (const Case& c : cases) {
    auto got = drag_png_bytes(c.text);
    // The mark works because none of the expected byte strings begins with "!".
    if (c.result.starts_with("!")) {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ("!" + got.error(), c.result) << c.text;
    } else {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
      EXPECT_EQ(*got, c.result) << c.text;
    }
  }
}

TEST(DragExportFiles, WritesBothFilesInANewPrivateFolder) {
  testing::TempDir tmp;
  const std::string png = base::base64_encode(kSignature);
  // A padded data URL and a name with a parent folder, so trimming and cutting are tested through
  // the whole call.
  auto files = prepare_drag_export_files(" data:image/png;base64," + png, "../x.PNG", std::nullopt, tmp.path());
  ASSERT_TRUE(files.has_value()) << files.error();
  const fs::path chart(files->file_path), icon(files->icon_path);
  EXPECT_EQ(chart.filename(), "x.PNG");
  EXPECT_EQ(icon.filename(), "drag-preview.png");
  EXPECT_EQ(chart.parent_path(), icon.parent_path());
  // The new folder lies directly in the given base, so "../" in the name did not lead out of it.
  EXPECT_EQ(chart.parent_path().parent_path(), tmp.path());
  EXPECT_TRUE(chart.parent_path().filename().string().starts_with("halvestrom-drag-"));
  // The prefix has 16 characters and a part of 36 follows, 52 in all.
  EXPECT_EQ(chart.parent_path().filename().string().size(), 16u + 36u);
  struct stat st {};
  ASSERT_EQ(::stat(chart.parent_path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: full access for the owner, none
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(read(chart), kSignature);
  EXPECT_EQ(read(icon), kSignature);

  // A separate preview; an empty one, or one decoding to nothing, copies the chart.
  const std::string other = base::base64_encode("icon");
  auto with_icon = prepare_drag_export_files(png, std::nullopt, other, tmp.path());
  ASSERT_TRUE(with_icon.has_value());
  EXPECT_EQ(fs::path(with_icon->file_path).filename(), "chart.png");
  EXPECT_EQ(read(with_icon->icon_path), "icon");
  // Each export gets its own folder, so two files named chart.png do not collide.
  EXPECT_NE(fs::path(with_icon->file_path).parent_path(), chart.parent_path());
  // One is empty as given, the other only after its prefix is removed. Both fall back to the
  // chart's bytes.
  for (std::string empty_icon : {"", "data:image/png;base64,"}) {
    auto copied = prepare_drag_export_files(png, std::nullopt, empty_icon, tmp.path());
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(read(copied->icon_path), kSignature);
  }
}

TEST(DragExportFiles, RefusesEmptyAndUndecodablePictures) {
  testing::TempDir tmp;
  EXPECT_EQ(prepare_drag_export_files("", std::nullopt, std::nullopt, tmp.path()).error(), "png payload is empty");
  EXPECT_EQ(prepare_drag_export_files("data:image/png;base64,", std::nullopt, std::nullopt, tmp.path()).error(),
            "png payload is empty");
  // Has to come before the file below is written into the same folder.
  EXPECT_TRUE(fs::is_empty(tmp.path()));  // nothing was made for a refused picture
  // The chart is valid here, so the error comes from the preview: "@" is 0x40 and stands at offset
  // 0.
  auto bad_icon = prepare_drag_export_files(base::base64_encode(kSignature), std::nullopt, "@@@@", tmp.path());
  EXPECT_EQ(bad_icon.error(), "invalid png base64: invalid character 0x40 at offset 0");
  // A regular file in place of the base folder, so no folder can be created beneath it.
  const fs::path blocked = tmp.path() / "file";
  std::ofstream(blocked) << "x";
  auto no_folder = prepare_drag_export_files(base::base64_encode(kSignature), std::nullopt, std::nullopt, blocked);
  ASSERT_FALSE(no_folder.has_value());
  // Only the start of the text is compared; the rest is left open.
  EXPECT_TRUE(no_folder.error().starts_with("failed to create temp dir: ")) << no_folder.error();
}

}  // namespace
}  // namespace pelnor::commands
