// JPEG pictures become PNG before they go to Google Slides; other bytes pass unchanged.
#include "google/gslides_jpeg_to_png.h"

#include <gtest/gtest.h>

#include "base/image.h"
#include "testing/image_fixtures.h"

namespace pelnor::google_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The signature check is an EXPECT because ASSERT macros need a function that returns void. The
// length is tested first, so taking the first eight bytes stays within the data.
base::Image decoded_png(const Bytes& png) {
  const Bytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(png.size() > 8 && Bytes(png.begin(), png.begin() + 8) == signature);
  return base::decode_png(png).value();
}

TEST(JpegToPng, JpegVariantsBecomePngOfTheSameSize) {
  const base::Image red = testing::solid_image(40, 30, 200, 20, 20);
  // The CMYK samples are stored inverted, so 255, 0, 0, 255 means no cyan, full magenta and
  // yellow, and no black, which is red. Read without inversion they would come out black.
  struct Case {
    const char* name;
    Bytes jpeg;
    std::uint8_t r, g, b;
  } cases[] = {
      {"baseline", testing::jpeg_file(red), 200, 20, 20},
      {"progressive", testing::jpeg_progressive_file(red), 200, 20, 20},
      {"grey", testing::jpeg_grey_file(40, 30, 90), 90, 90, 90},
      {"inverted cmyk", testing::jpeg_cmyk_file(40, 30, 255, 0, 0, 255), 255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = google::gslides_jpeg_to_png(c.jpeg).value();
    const base::Image image = decoded_png(png);
    EXPECT_EQ(image.width, 40u);
    EXPECT_EQ(image.height, 30u);
    // The pixel at row 15, column 20 of a picture 40 wide, with four bytes a pixel: byte 2480.
    const std::size_t mid = (15 * 40 + 20) * 4;
    // JPEG is lossy, so each colour may differ by up to 6.
    EXPECT_NEAR(image.rgba[mid], c.r, 6);
    EXPECT_NEAR(image.rgba[mid + 1], c.g, 6);
    EXPECT_NEAR(image.rgba[mid + 2], c.b, 6);
    EXPECT_EQ(image.rgba[mid + 3], 255);
    if (std::string(c.name) == "grey") {
      // The tolerance alone would allow a slight tint; grey must have three equal channels.
      EXPECT_EQ(image.rgba[mid], image.rgba[mid + 1]);
      EXPECT_EQ(image.rgba[mid], image.rgba[mid + 2]);
    }
  }
}

TEST(JpegToPng, OtherBytesPassUnchanged) {
  const Bytes png = testing::png_file(testing::solid_image(2, 2, 1, 2, 3));
  // The last two inputs start like a JPEG, but no marker follows FF D8. They are returned as they
  // are, not reported as broken.
  const Bytes inputs[] = {png, Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{}, Bytes{0xFF, 0xD8}, Bytes{0xFF, 0xD8, 0x00, 0x01}};
  for (const Bytes& in : inputs) EXPECT_EQ(google::gslides_jpeg_to_png(in).value(), in);
}

TEST(JpegToPng, BrokenAndOversizedJpegs) {
  Bytes corrupt = testing::jpeg_file(testing::solid_image(8, 8, 1, 1, 1));
  // Twenty bytes keep the JPEG start but cut off the picture, so this must be an error and not
  // pass unchanged.
  corrupt.resize(20);
  const auto broken = google::gslides_jpeg_to_png(corrupt);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("could not read the JPEG: ")) << broken.error();
  EXPECT_FALSE(broken.error().starts_with("could not read the JPEG: JPEG: "));  // the codec's own text follows

  // The file holds 8 by 8 pixels but claims 20000 by 20000, which would be 1.6 GB at four bytes a
  // pixel.
  EXPECT_EQ(google::gslides_jpeg_to_png(testing::jpeg_with_claimed_size(testing::jpeg_file(testing::solid_image(8, 8, 1, 1, 1)),
                                                                         20000, 20000))
                .error(),
            "could not read the JPEG: the picture is too large");
}

}  // namespace
}  // namespace pelnor::google_test
