// The markup of new pictures, text boxes and preset shapes, fills from colour arguments, and
// picture sizes read from file headers.
#include <gtest/gtest.h>

#include "base/image.h"
#include "base/json.h"
#include "office/shape_markup.h"

namespace pelnor::office {
namespace {

using base::json::Json;

// Renders an element tree to text so that the tests can compare built markup as plain strings. The
// tests cover what is needed to insert a shape: the element builders, the preset name lookup, the
// conversion of a JSON colour to a fill, and the reading of pixel sizes from image headers. The
// inputs are literals built in place, and no state passes between tests.
std::string written(const EditorXmlElement& element) {
  std::string out;
  xml_write_tree(element, out);
  return out;
}

TEST(EditorShapeMarkup, BuildsEachNewShapeElementByElement) {
  const NsPrefixes prefixes{"p", "a", "r"};
  // The values are x, y, width and height, and they land in a:off and a:ext in that order. The
  // negative x must come through unchanged, since a shape may start left of the slide's edge.
  const ShapeFrame frame{-100, 2, 30, 40};
  // The empty fourth argument is the description, and it leaves out the descr attribute instead of
  // writing it empty.
  EXPECT_EQ(written(pptx_new_picture_xml(prefixes, 8, "Picture 7", "", "rId3", frame)),
            "<p:pic><p:nvPicPr><p:cNvPr id=\"8\" name=\"Picture 7\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
            "</p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId3\"/><a:stretch><a:fillRect/>"
            "</a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"-100\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>");
  // The expected prefix is exactly 60 characters long, so the substr length must change along with
  // it. The ampersand has to appear escaped.
  EXPECT_EQ(written(pptx_new_picture_xml(prefixes, 2, "P", "Q&A", "rId1", frame)).substr(0, 60),
            "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"P\" descr=\"Q&amp;A\"/>");
  EXPECT_EQ(written(pptx_new_shape_xml(prefixes, 5, "heart 4", "heart", frame)),
            "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"heart 4\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
            "<a:off x=\"-100\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></a:xfrm><a:prstGeom prst=\"heart\"><a:avLst/>"
            "</a:prstGeom></p:spPr><p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef "
            "idx=\"3\"><a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/>"
            "</a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style><p:txBody><a:bodyPr "
            "rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/></a:p></p:txBody></p:sp>");
  // PresentationML as the default namespace: the PresentationML elements lose their prefix.
  EXPECT_EQ(written(pptx_new_text_box_xml(NsPrefixes{"", "a", "r"}, 3, "TextBox 2", frame)),
            "<sp><nvSpPr><cNvPr id=\"3\" name=\"TextBox 2\"/><cNvSpPr txBox=\"1\"/><nvPr/></nvSpPr><spPr><a:xfrm><a:off "
            "x=\"-100\" y=\"2\"/><a:ext cx=\"30\" cy=\"40\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
            "<a:noFill/></spPr><txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\"><a:spAutoFit/></a:bodyPr><a:lstStyle/>"
            "<a:p/></txBody></sp>");
}

// The lookup returns the listed spelling, not the caller's, because the prst attribute is
// case-sensitive. The refusal is checked only at its two ends, so names can be added in the middle
// of the list without touching this test.
TEST(EditorShapeMarkup, PresetNamesMatchIgnoringCase) {
  EXPECT_EQ(preset_geometry_name("ROUNDRECT").value(), "roundRect");
  EXPECT_EQ(preset_geometry_name("Heart").value(), "heart");
  const auto refused = preset_geometry_name("star");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("geometry \"star\" is not one of rect, roundRect, ellipse, "));
  EXPECT_TRUE(refused.error().ends_with(", can, cube, heart, cloud."));
}

TEST(EditorShapeMarkup, FillsFromColourArguments) {
  // The second member is either the markup or the error text. " #abc " is trimmed, loses its hash
  // and has each digit doubled to AABBCC, and "##fff" shows that repeated hashes are dropped. Only
  // lower-case "none" means no fill; other spellings are treated as colours and refused, as are
  // five digits. A value that is not a string gets a message beginning with the argument name
  // passed in.
  const std::pair<Json, std::string_view> cases[] = {
      {Json("none"), "<a:noFill/>"},
      {Json("#1b7a6e"), "<a:solidFill><a:srgbClr val=\"1B7A6E\"/></a:solidFill>"},
      {Json(" #abc "), "<a:solidFill><a:srgbClr val=\"AABBCC\"/></a:solidFill>"},
      {Json("##fff"), "<a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill>"},
      {Json("NONE"), "color \"NONE\" must be a hex color like #1B7A6E"},
      {Json("None"), "color \"None\" must be a hex color like #1B7A6E"},
      {Json("#1B7A6"), "color \"#1B7A6\" must be a hex color like #1B7A6E"},
      {Json(5), "fill must be a hex color like \"#1B7A6E\" or \"none\"."},
  };
  for (const auto& [value, expected] : cases) {
    const auto fill = pptx_fill_from_color(value, "a", "fill");
    EXPECT_EQ(fill ? written(*fill) : fill.error(), expected) << value.dump();
  }
}

TEST(EditorShapeMarkup, PictureSizesFromHeaders) {
  // The eight signature bytes plus sixteen zeros make 24 bytes, just enough to reach the end of
  // the height. Width sits at offsets 16 to 19 and height at 20 to 23, both big-endian. Cutting
  // the string to 23 bytes loses the last height byte, so no size is returned.
  std::string png = "\x89PNG\r\n\x1a\n" + std::string(16, '\0');
  png[18] = 1;   // width 256 + 44
  png[19] = 44;
  png[23] = 7;
  EXPECT_EQ(image_pixel_size(png), (std::pair<std::uint32_t, std::uint32_t>{300, 7}));
  EXPECT_EQ(image_pixel_size(png.substr(0, 23)), std::nullopt);
  // GIF sizes are little-endian: 10 01 reads as 0x0110, or 272. The explicit length of 10 keeps
  // the final zero byte, which a plain C string would drop.
  EXPECT_EQ(image_pixel_size(std::string("GIF87a\x10\x01\x20\x00", 10)), (std::pair<std::uint32_t, std::uint32_t>{272, 32}));
  // APP0 and DHT (0xC4) segments before an SOF2 segment.
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC4\x00\x03\x00\xFF\xC2\x00\x11\x08\x00\xC8\x01\x90\x03",
                         23);
  // Each segment length includes its own two bytes, so the reader can step from segment to
  // segment. 0xC4 lies among the frame header markers but carries no size and must be skipped. In
  // the frame header the height 0x00C8 (200) comes before the width 0x0190 (400), while the result
  // puts width first.
  EXPECT_EQ(image_pixel_size(jpeg), (std::pair<std::uint32_t, std::uint32_t>{400, 200}));
  // Eleven bytes end in the middle of the second segment's length field, so the walk must stop
  // without reading past the end.
  EXPECT_EQ(image_pixel_size(jpeg.substr(0, 11)), std::nullopt);
  EXPECT_EQ(image_pixel_size("BM not a picture"), std::nullopt);

  // The chart stand-in decodes as one transparent pixel.
  const std::string_view stand_in = png_one_pixel();
  const auto image = base::decode_png({reinterpret_cast<const std::uint8_t*>(stand_in.data()), stand_in.size()}).value();
  EXPECT_EQ(image.width, 1u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // The header reader must agree with the full decoder on the same bytes.
  EXPECT_EQ(image_pixel_size(stand_in), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
}

}  // namespace
}  // namespace pelnor::office
