// Pictures and media clips.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

TEST(Pictures, PicturesAndMediaClips) {
  OpcPackage package;
  package.add("ppt/media/image1.png", {1, 2});
  package.add("ppt/media/clip.mp4", {3});
  ReadContext ctx;
  ctx.package = &package;
  // The relationships are given directly, so no .rels part is needed. rId2 is external, and the
  // part behind rId4 is not in the package.
  PartContext part("ppt/slides/slide1.xml",
                   {{"rId1", "image", "t/image", "../media/image1.png", "ppt/media/image1.png", false},
                    {"rId2", "video", "t/video", "http://example.com/v.mp4", "http://example.com/v.mp4", true},
                    {"rId3", "media", "t/media", "../media/clip.mp4", "ppt/media/clip.mp4", false},
                    {"rId4", "audio", "t/audio", "../media/none.wav", "ppt/media/none.wav", false}});
  const std::string blip = "<p:blipFill><a:blip r:embed=\"rId1\"/><a:stretch/></p:blipFill>";
  // An empty `fill` makes a picture element without a blip, the case of a clip with no poster.
  auto pic = [&](const std::string& name, const std::string& nv_pr, const std::string& fill) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"0\" name=\"" + name + "\"/><p:cNvPicPr/><p:nvPr>" + nv_pr +
           "</p:nvPr></p:nvPicPr>" + fill + "</p:pic>";
  };
  // Four pictures: a plain one, a video with both a link and an embedded clip, an audio with a
  // link only, and one where neither the sound nor the image can be found. The trim and fade
  // values test how numbers are read.
  auto tree = pptx_xml_parse(std::string("<p:spTree") + fixture::kNs + " xmlns:p14=\"urn:p14\">" +
                             pic("plain", "", blip) +
                             pic("video", "<a:videoFile r:link=\"rId2\"/><p:extLst><p:ext><p14:media r:embed=\"rId3\">"
                                          "<p14:trim st=\" 1500.9 \" end=\"-4\"/><p14:fade in=\"250\"/><p14:bmkLst>"
                                          "<p14:bmk name=\"a\" time=\"10\"/></p14:bmkLst></p14:media></p:ext></p:extLst>",
                                 blip) +
                             pic("audio", "<a:audioFile r:link=\"rId2\"/>", "") +
                             pic("broken", "<a:audioFile r:link=\"rId4\"/>", "<p:blipFill><a:blip r:embed=\"rId9\"/></p:blipFill>") +
                             "</p:spTree>");
  ASSERT_TRUE(tree);
  base::LogCapture log;
  ShapeTreeState state;
  const auto shapes = pptx_read_shape_tree(ctx, part, state, *tree, 0);
  // The shapes are indexed below, so the test has to stop here if one is missing.
  ASSERT_EQ(shapes.size(), 4u);
  const auto* picture = std::get_if<model::PictureShape>(&shapes[0].kind);
  ASSERT_TRUE(picture);
  const uint32_t image = picture->blip.media;

  const auto* video = std::get_if<model::MediaShape>(&shapes[1].kind);
  ASSERT_TRUE(video);
  EXPECT_TRUE(video->is_video);
  EXPECT_TRUE(video->has_poster);
  // The poster uses the same part as the plain picture and gets the same id: a part used twice is
  // registered once.
  EXPECT_EQ(video->poster_id, image);
  // Finds the name behind a media id, which is easier to check than the id itself.
  auto media_name = [&](uint32_t id) {
    for (const auto& m : ctx.media) {
      if (m.id == id) return m.name;
    }
    return std::string("<none>");
  };
  // The embedded clip from rId3 wins over the external link rId2 on the same element.
  EXPECT_EQ(media_name(video->media_id), "clip.mp4");
  // " 1500.9 " loses its spaces and its fraction, and the negative end becomes 0.
  EXPECT_EQ(video->trim_start, 1500u);
  EXPECT_EQ(video->trim_end, 0u);
  EXPECT_EQ(video->fade_in, 250u);
  EXPECT_EQ(video->bookmarks, (std::vector<model::MediaBookmark>{{"a", 10}}));

  const auto* audio = std::get_if<model::MediaShape>(&shapes[2].kind);
  ASSERT_TRUE(audio);
  // The element name decides between audio and video: this a:audioFile points at a relationship of
  // kind video and is still audio.
  EXPECT_FALSE(audio->is_video);
  EXPECT_FALSE(audio->has_poster);
  // For an external target the last piece of the URL serves as the name.
  EXPECT_EQ(media_name(audio->media_id), "v.mp4");

  // With neither clip nor image the picture still yields a shape, so the shape list keeps its
  // length and order, and the log names the picture and its slide.
  EXPECT_TRUE(std::holds_alternative<model::PlainShape>(shapes[3].kind));
  EXPECT_TRUE(log.contains("pptx: picture broken in ppt/slides/slide1.xml has no readable image"));
}

TEST(Pictures, ThreeDModelsFromContentParts) {
  OpcPackage package;
  package.add("ppt/media/image1.png", {1, 2});
  package.add("ppt/media/model1.glb", {'g', 'l', 'T', 'F'});
  ReadContext ctx;
  ctx.package = &package;
  // rId2 is a model that exists, rId3 a content part that is no model, and rId4 a model whose part
  // is missing.
  PartContext part("ppt/slides/slide1.xml",
                   {{"rId1", "image", "t/image", "../media/image1.png", "ppt/media/image1.png", false},
                    {"rId2", "model3d", "t/model3d", "../media/model1.glb", "ppt/media/model1.glb", false},
                    {"rId3", "customXml", "t/customXml", "../ink/ink1.xml", "ppt/ink/ink1.xml", false},
                    {"rId4", "model3d", "t/model3d", "../media/gone.glb", "ppt/media/gone.glb", false}});
  // In EMU, 12,700 to the point: x is 1 point, and the size is 20 by 10 points.
  const std::string xfrm = "<p:xfrm><a:off x='12700' y='0'/><a:ext cx='254000' cy='127000'/></p:xfrm>";
  auto content = [&](const std::string& rid) {
    return "<p:contentPart r:id='" + rid + "'><p:nvContentPartPr><p:cNvPr id='5' name='m'/>"
           "</p:nvContentPartPr>" + xfrm + "</p:contentPart>";
  };
  // Brings its own mc:Fallback element, so block() inserts it as it is.
  const std::string fallback_pic =
      "<mc:Fallback><p:pic><p:nvPicPr><p:cNvPr id='9' name='poster'/></p:nvPicPr><p:blipFill>"
      "<a:blip r:embed='rId1'/></p:blipFill></p:pic></mc:Fallback>";
  auto block = [&](const std::string& choice, const std::string& fallback) {
    return "<mc:AlternateContent><mc:Choice Requires='am3d'>" + choice + "</mc:Choice>" + fallback +
           "</mc:AlternateContent>";
  };
  std::string deep = content("rId2");
  for (int i = 0; i < 16; ++i) deep = "<x>" + deep + "</x>";  // 17 levels below the Choice
  // `kind` selects the checks in the loop below. An empty `log` means that nothing may be logged
  // at all; otherwise exactly one line is expected and it must contain the text.
  struct Case {
    std::string name;
    std::string xml;
    std::string kind;  // "model", "model+poster", "picture", "none"
    std::string log;
  } cases[] = {
      {"bare model", content("rId2"), "model", ""},
      {"bare other", content("rId3"), "none", "pptx: content part in ppt/slides/slide1.xml not imported"},
      {"empty id", "<p:contentPart r:id=''/>", "none", "pptx: content part in ppt/slides/slide1.xml not imported"},
      {"model with poster", block(content("rId2"), fallback_pic), "model+poster", ""},
      {"missing model", block(content("rId4"), fallback_pic), "picture", "pptx: 3-D model part missing in ppt/slides/slide1.xml"},
      {"too deep", block(deep, fallback_pic), "picture", ""},
      {"no direct pic", block(content("rId3"), "<mc:Fallback><x>" + fallback_pic + "</x></mc:Fallback>"), "none", ""},
  };
  // The context is shared by all cases, so media registered by one is still there for the next.
  // The log and the shape tree state are new each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = pptx_xml_parse(std::string("<p:spTree") + fixture::kNs +
                               " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" + c.xml +
                               "</p:spTree>");
    ASSERT_TRUE(tree);
    base::LogCapture log;
    ShapeTreeState state;
    const auto shapes = pptx_read_shape_tree(ctx, part, state, *tree, 0);
    if (c.log.empty()) {
      // The streamed message is evaluated only when the check fails, so front() is never called on
      // an empty list.
      EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    } else {
      EXPECT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(log.contains(c.log));
    }
    // "no direct pic" ends here: its picture is nested deeper than a child of the Fallback and is
    // not taken. The same rId3 that is logged when bare logs nothing inside a block.
    if (c.kind == "none") {
      EXPECT_TRUE(shapes.empty());
      continue;
    }
    ASSERT_EQ(shapes.size(), 1u);
    if (c.kind == "picture") {
      EXPECT_TRUE(std::holds_alternative<model::PictureShape>(shapes[0].kind));
      // The name belongs to the picture in the Fallback, which shows that the shape came from
      // there and not from the Choice.
      EXPECT_EQ(shapes[0].name, "poster");
      continue;
    }
    const auto* m = std::get_if<model::Model3DShape>(&shapes[0].kind);
    ASSERT_TRUE(m);
    // Media is indexed by part name, and the shape must carry the id registered for the model's
    // own part.
    EXPECT_EQ(ctx.media_index.at("ppt/media/model1.glb"), m->media_id);
    EXPECT_EQ(shapes[0].id, 5u);
    ASSERT_TRUE(shapes[0].frame);
    EXPECT_EQ(shapes[0].frame->x, 1);
    EXPECT_EQ(shapes[0].frame->cx, 20);
    // The poster comes from the Fallback, so a bare content part has none.
    EXPECT_EQ(m->fallback_picture.has_value(), c.kind == "model+poster");
    if (m->fallback_picture) {
      EXPECT_EQ(*m->fallback_picture, ctx.media_index.at("ppt/media/image1.png"));
    }
  }
}

}  // namespace
}  // namespace quarvelin::pptx
