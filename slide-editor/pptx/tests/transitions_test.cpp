// Slide transitions: effects and their options, durations, advance and sounds.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/read/timing/transition.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace transitions_test {

// Holds what a transition read needs and is called like a function. Calls on one object share ctx,
// so media registered by one call is still indexed afterwards. ctx points at the package member of
// the same object, so a Read is meant to be used in place and not copied.
struct Read {
  OpcPackage package;
  ReadContext ctx;
  PartContext part{"ppt/slides/slide1.xml",
                   {{"rId1", "audio", "t/audio", "../media/a.wav", "ppt/media/a.wav", false}},
                   {{"xmlns:p", "urn:p"}}};
  Read() {
    package.add("ppt/media/a.wav", {1});
    ctx.package = &package;
  }
  // The attribute text follows the namespace declarations directly and must begin with a space
  // unless it is empty.
  std::optional<model::Transition> operator()(const std::string& attrs, const std::string& inner) {
    auto e = pptx_xml_parse("<p:transition xmlns:p=\"urn:p\" xmlns:r=\"urn:r\"" + attrs + ">" + inner +
                            "</p:transition>");
    EXPECT_TRUE(e);
    return pptx_read_transition(ctx, part, *e);
  }
};

TEST(Transitions, Catalogue) {
  const auto rows = transition_catalogue();
  ASSERT_EQ(rows.size(), 49u);
  EXPECT_EQ(rows.front().kind, "none");
  // The order of the rows is part of what is checked: a row inserted or moved ahead of these
  // positions shifts them.
  EXPECT_EQ(rows[12].kind, "flash");
  EXPECT_EQ(rows[13].category, "Exciting");
  EXPECT_EQ(rows[42].category, "Dynamic Content");
  EXPECT_EQ(rows.back().kind, "flythrough");
  EXPECT_EQ(transition_catalogue_find("honeycomb")->default_ms, 3'000u);
}

TEST(Transitions, EffectsAndOptions) {
  struct Case {
    std::string effect;
    // The effect's name in the catalogue, which can differ from the element's: strips is wipe,
    // pull is uncover and warp is zoom. For prism two flags choose it: isContent alone gives
    // rotate, isInverted alone box, both orbit, and neither cube.
    std::string kind;
    // Built from the attributes, with defaults for missing ones: split joins orientation and
    // direction, so vert and in give vertIn, and no attributes give horzOut. An unknown direction
    // such as "sideways" is passed through. Effects without options, such as honeycomb, give an
    // empty text whatever dir says.
    std::string option;
  } cases[] = {
      {"<p:cut/>", "cut", ""},
      {"<p:cut thruBlk=\"1\"/>", "cut", "throughBlack"},
      {"<p:fade/>", "fade", "smoothly"},
      {"<p:push dir=\"u\"/>", "push", "u"},
      {"<p:strips/>", "wipe", "lu"},
      {"<p:pull/>", "uncover", "l"},
      {"<p:zoom dir=\"in\"/>", "shape", "in"},
      {"<p:warp/>", "zoom", "out"},
      {"<p:split orient=\"vert\" dir=\"in\"/>", "split", "vertIn"},
      {"<p:split/>", "split", "horzOut"},
      {"<p:circle/>", "shape", "circle"},
      {"<p:wheelReverse/>", "clock", "counterClockwise"},
      {"<p14:glitter xmlns:p14=\"urn:x\" pattern=\"hexagon\" dir=\"u\"/>", "glitter", "hexU"},
      {"<p14:shred xmlns:p14=\"urn:x\" pattern=\"crush\" dir=\"out\"/>", "shred", "particlesOut"},
      {"<p14:reveal xmlns:p14=\"urn:x\" thruBlk=\"true\" dir=\"r\"/>", "reveal", "blackRight"},
      {"<p14:flythrough xmlns:p14=\"urn:x\" hasBounce=\"1\"/>", "flythrough", "inBounce"},
      {"<p14:prism xmlns:p14=\"urn:x\" isContent=\"1\"/>", "rotate", "l"},
      {"<p14:prism xmlns:p14=\"urn:x\" isContent=\"1\" isInverted=\"1\" dir=\"u\"/>", "orbit", "u"},
      {"<p14:prism xmlns:p14=\"urn:x\" isInverted=\"1\"/>", "box", "l"},
      {"<p14:prism xmlns:p14=\"urn:x\"/>", "cube", "l"},
      {"<p159:morph xmlns:p159=\"urn:x\" option=\"byChar\"/>", "morph", "characters"},
      {"<p14:honeycomb xmlns:p14=\"urn:x\" dir=\"l\"/>", "honeycomb", ""},
      {"<p15:prstTrans xmlns:p15=\"urn:x\"/>", "fallOver", "l"},
      {"<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"airplane\"/>", "airplane", "r"},
      {"<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"wind\" invX=\"1\"/>", "wind", "l"},
      {"<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"pageCurlSingle\" invX=\"1\"/>", "pageCurlDouble", "singleR"},
      {"<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"curtains\" invX=\"1\"/>", "curtains", ""},
      {"<p:randomBar dir=\"sideways\"/>", "randomBar", "sideways"},
  };
  Read read;
  for (const Case& c : cases) {
    const auto t = read("", c.effect);
    ASSERT_TRUE(t) << c.effect;
    EXPECT_EQ(t->kind, c.kind) << c.effect;
    EXPECT_EQ(t->option, c.option) << c.effect;
    // The source is kept for effects that were not recognised, so a recognised one must leave it
    // unset.
    EXPECT_FALSE(t->source_xml) << c.effect;
  }
  // Not recognised: the element's name and the whole transition kept.
  for (const std::string effect : {"<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"noSuch\"/>", "<p:future/>"}) {
    const auto t = read(" spd=\"slow\"", effect);
    ASSERT_TRUE(t);
    // The transition's own attributes are still read when its effect is unknown.
    EXPECT_EQ(t->duration_ms, 1'000u);
    ASSERT_TRUE(t->source_xml);
    EXPECT_TRUE(t->source_xml->starts_with("<p:transition xmlns:p=\"urn:p\"")) << *t->source_xml;
  }
  // The fallback kind is the element's name without its prefix, and for prstTrans it is not the
  // unknown preset's name.
  EXPECT_EQ(read("", "<p:future/>")->kind, "future");
  EXPECT_EQ(read("", "<p15:prstTrans xmlns:p15=\"urn:x\" prst=\"noSuch\"/>")->kind, "prstTrans");
}

TEST(Transitions, DurationsAdvanceAndSounds) {
  Read read;
  EXPECT_FALSE(read("", ""));
  // Speed and duration describe an effect; without one they do not make a transition.
  EXPECT_FALSE(read(" spd=\"slow\" dur=\"300\"", ""));
  struct Case {
    std::string attrs;
    std::string effect;
    // A numeric dur beats spd, and one that is no number is ignored: "indefinite" with med gives
    // 750, "soon" alone the default 500. Negative values become 0, and 1e9 is capped at
    // 86,400,000, one day. At slow speed honeycomb gets 3,000, its catalogue default, where fade
    // gets 1,000.
    uint32_t duration;
  } cases[] = {
      {" spd=\"slow\"", "<p:fade/>", 1'000},
      {" spd=\"slow\"", "<p14:honeycomb xmlns:p14=\"urn:x\"/>", 3'000},
      {" spd=\"med\"", "<p:fade/>", 750},
      {" spd=\"fast\"", "<p:fade/>", 500},
      {"", "<p:fade/>", 500},
      {" dur=\"2500\" spd=\"slow\"", "<p:fade/>", 2'500},
      {" dur=\"indefinite\" spd=\"med\"", "<p:fade/>", 750},
      {" dur=\"soon\"", "<p:fade/>", 500},
      {" dur=\"-5\"", "<p:fade/>", 0},
      {" dur=\"1e9\"", "<p:fade/>", 86'400'000},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.attrs, c.effect)->duration_ms, c.duration) << c.attrs;

  // An advance time is enough to make a transition without an effect. Its fraction is dropped,
  // 3000.7 to 3,000.
  const auto timed = read(" advTm=\"3000.7\"", "");
  ASSERT_TRUE(timed);
  EXPECT_EQ(timed->kind, "none");
  EXPECT_EQ(timed->advance_after_ms, 3'000u);
  // Neither this value nor "maybe" below is usable, so both transitions count as empty.
  // advClick="0" is a real setting and keeps its transition.
  EXPECT_FALSE(read(" advTm=\"indefinite\"", ""));
  EXPECT_FALSE(read(" advClick=\"maybe\"", ""));
  EXPECT_FALSE(read(" advClick=\"0\"", "")->advance_on_click);

  const auto sound = read("", "<p:sndAc><p:stSnd loop=\"on\"><p:snd r:embed=\"rId1\"/></p:stSnd></p:sndAc>");
  ASSERT_TRUE(sound);
  // The sound is held as the index that the context gave to the media part's path.
  EXPECT_EQ(sound->sound, read.ctx.media_index.at("ppt/media/a.wav"));
  // Here "on" does not count as true, although pptx_xml_attr_bool accepts it; the next case shows
  // that "1" does.
  EXPECT_FALSE(sound->sound_loop);
  // rId9 has no relationship, so no sound is found. The loop flag and the effect after the sound
  // action are still read.
  const auto looped = read("", "<p:sndAc><p:stSnd loop=\"1\"><p:snd r:embed=\"rId9\"/></p:stSnd></p:sndAc><p:fade/>");
  EXPECT_TRUE(looped->sound_loop);
  EXPECT_FALSE(looped->sound);
  EXPECT_EQ(looped->kind, "fade");
  const auto stop = read("", "<p:sndAc><p:endSnd/></p:sndAc>");
  ASSERT_TRUE(stop);
  EXPECT_TRUE(stop->end_sound);
  EXPECT_EQ(stop->kind, "none");
}

}  // namespace transitions_test
}  // namespace quarvelin::pptx
