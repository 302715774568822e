// Helpers shared with the template, PPTX and Google code: digests as hex and thumbnail lines.
#include <gtest/gtest.h>

#include "base/crypto.h"
#include "base/encode.h"
#include "mcp/tools/thumbnail_lines.h"

namespace pelnor {
namespace {

TEST(SharedHelpers, HexFormOfBytes) {
  EXPECT_EQ(base::hex_encode(std::string("\x00\xff\x10", 3)), "00ff10");
  EXPECT_EQ(base::hex_encode(""), "");
}

TEST(SharedHelpers, ThumbnailLinesAreCollected) {
  struct Case {
    std::string text;
    std::string pieces;
  };
  const Case cases[] = {
      {"Slide 1\n  thumbnail_png: /t/a.png\nend", "\nthumbnail_png: /t/a.png"},
      {"thumbnail_png: a \r\n\u3000thumbnail_png: b", "\nthumbnail_png: a \nthumbnail_png: b"},
      {"see thumbnail_png: x\n", ""},
      {"thumbnail_png:x\nnothing", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(mcp::tools::collect_string_pieces(c.text), c.pieces) << c.text;
}

}  // namespace
}  // namespace pelnor
