// Animation effects read from a slide's timing tree: names and directions from the
// catalogue, timing values, targets through the shape id map, triggers and paragraph builds.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/read/timing/animation.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

// Checks how a slide's timing tree becomes animation effects. Most tests build XML from the inside
// out: bhvr makes a behaviour aimed at a shape, effect wraps it in a preset node, timing adds the
// root, and read parses the result and runs pptx_read_timing. The id map made here turns file ids
// 3, 4 and 7 into model ids 103, 104 and 107, so an expected shape id is the written `spid` plus
// 100. The catalogue and the two depth-limited searches are also called directly, and the last
// test reads a whole deck.
ShapeTreeState ids() {
  ShapeTreeState s;
  for (uint32_t id : {3u, 4u, 7u}) s.id_map.emplace(id, 100 + id);
  return s;
}

// Unreadable XML records a failure with the text and yields an empty element, so the calling test
// goes on to its own expectations instead of dereferencing a missing result.
PptxXmlElement parse(const std::string& xml) {
  auto e = pptx_xml_parse(xml);
  EXPECT_TRUE(e) << xml;
  return e ? std::move(*e) : PptxXmlElement();
}

// A behaviour aimed at a shape, lasting `dur`.
std::string bhvr(const std::string& dur, int spid = 4, const std::string& elem = "set", const std::string& tail = "") {
  // `tail` lands after `cBhvr`, still inside the behaviour element; that is where the scale test
  // puts its `by` child. The inner `cTn` has a `dur` but no preset class, so it counts as a
  // behaviour and not as an effect.
  return "<p:" + elem + "><p:cBhvr><p:cTn id=\"50\" dur=\"" + dur + "\"/><p:tgtEl><p:spTgt spid=\"" +
         std::to_string(spid) + "\"/></p:tgtEl></p:cBhvr>" + tail + "</p:" + elem + ">";
}
// `attrs` is pasted as written into the preset node, so a case can set or leave out any attribute,
// while `delay` goes into the start condition below it.
std::string effect(const std::string& attrs, const std::string& children, const std::string& delay = "0") {
  return "<p:par><p:cTn id=\"9\" " + attrs + "><p:stCondLst><p:cond delay=\"" + delay +
         "\"/></p:stCondLst><p:childTnLst>" + children + "</p:childTnLst></p:cTn></p:par>";
}
// Only the outer element declares the namespaces, so fragments from bhvr and effect parse only
// once they are wrapped. `builds` is placed beside `tnLst`, not inside it.
std::string timing(const std::string& inner, const std::string& builds = "") {
  return std::string("<p:timing") + fixture::kNs + "><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\"><p:childTnLst>" +
         inner + "</p:childTnLst></p:cTn></p:par></p:tnLst>" + builds + "</p:timing>";
}
std::vector<model::AnimationEffect> read(const std::string& xml) {
  const ShapeTreeState state = ids();
  return pptx_read_timing(parse(xml), state);
}

TEST(Animations, CatalogueAndDirections) {
  // The two sizes pin the tables: adding or removing an entry has to change these numbers as well.
  EXPECT_EQ(animation_catalogue().size(), 107u);
  EXPECT_EQ(animation_directions().size(), 34u);
  EXPECT_EQ(animation_preset_name(0, 6), "shape");  // listed before circle
  EXPECT_EQ(animation_preset_name(3, 0), "customPath");
  EXPECT_FALSE(animation_preset_name(4, 4));
  // A subtype number has meaning only together with its preset: 5 is "down" for checkerboardOut,
  // while the next test shows 5 giving no direction for fly. A pair without a direction gives an
  // empty string, whereas an unknown preset gives no name at all.
  EXPECT_EQ(animation_direction("shape", 16), "circleIn");
  EXPECT_EQ(animation_direction("shape", 32), "circleOut");
  EXPECT_EQ(animation_direction("checkerboardOut", 5), "down");
  EXPECT_EQ(animation_direction("appear", 4), "");
}

TEST(Animations, NamesDirectionsAndTimes) {
  struct Case {
    const char* what;
    std::string attrs, children, delay;
    std::string preset, direction;
    // `cls` is 0 for entrance, 1 emphasis, 2 exit, 3 path and 4 media call. `start` is 0 for
    // clickEffect, 2 for afterEffect and 1 when `nodeType` is absent, as it is in most cases.
    uint8_t cls, start;
    uint32_t duration, delay_ms, repeat;
  };
  // Repeat counts are in thousandths: "2500" is 2.5 and becomes 3, "20000000" is 20,000 and is cut
  // to 10,000, and 0 is raised to 1. Times are in milliseconds with a ceiling of one day, 24 * 60
  // * 60 * 1000 = 86,400,000. Delays are trimmed, so " 250.9 " gives 250, but repeat counts are
  // not, so " 3000" falls back to 1. The preset node's own `dur` of 9000 is ignored in favour of
  // the longest behaviour below it, 2000.
  const Case cases[] = {
      {"fade entrance on click", R"(presetID="10" presetClass="entr" nodeType="clickEffect")", bhvr("500"), "0",
       "fade", "", 0, 0, 500, 0, 1},
      {"fly from the left", R"(presetID="2" presetClass="entr" presetSubtype="8")", bhvr("500"), "0", "fly", "l", 0,
       1, 500, 0, 1},
      {"fly with an unknown subtype", R"(presetID="2" presetClass="entr" presetSubtype="5")", bhvr("500"), "0", "fly",
       "", 0, 1, 500, 0, 1},
      {"preset 47 floats down whatever its subtype", R"(presetID="47" presetClass="entr" presetSubtype="8")",
       bhvr("500"), "0", "float", "d", 0, 1, 500, 0, 1},
      {"preset 47 exit", R"(presetID="47" presetClass="exit")", bhvr("500"), "0", "floatOut", "d", 2, 1, 500, 0, 1},
      {"preset 42 subtype 0 floats up", R"(presetID="42" presetClass="entr" presetSubtype="0")", bhvr("500"), "0",
       "float", "u", 0, 1, 500, 0, 1},
      {"shape entrance never gets box", R"(presetID="6" presetClass="entr" presetSubtype="16")", bhvr("500"), "0",
       "shape", "circleIn", 0, 1, 500, 0, 1},
      {"unknown emphasis", R"(presetID="99" presetClass="emph" nodeType="afterEffect")", bhvr("500"), "0", "pulse",
       "", 1, 2, 500, 0, 1},
      {"unknown class reads as entrance", R"(presetID="99" presetClass="odd")", bhvr("500"), "0", "fade", "", 0, 1,
       500, 0, 1},
      {"media call", R"(presetID="2" presetClass="mediacall")", bhvr("500"), "0", "pause", "", 4, 1, 500, 0, 1},
      {"motion path with direction", R"(presetID="64" presetClass="path" presetSubtype="2")", bhvr("500"), "0",
       "lines", "right", 3, 1, 500, 0, 1},
      {"a 1 ms behaviour does not count", R"(presetID="1" presetClass="entr")", bhvr("1"), "0", "appear", "", 0, 1, 0,
       0, 1},
      {"the longest behaviour wins", R"(presetID="1" presetClass="entr" dur="9000")", bhvr("500") + bhvr("2000"), "0",
       "appear", "", 0, 1, 2000, 0, 1},
      {"durations clamp to a day", R"(presetID="1" presetClass="entr")", bhvr("1e12"), "0", "appear", "", 0, 1,
       86'400'000, 0, 1},
      {"delay trimmed and truncated", R"(presetID="1" presetClass="entr")", bhvr("500"), " 250.9 ", "appear", "", 0,
       1, 500, 250, 1},
      {"indefinite delay", R"(presetID="1" presetClass="entr")", bhvr("500"), "indefinite", "appear", "", 0, 1, 500,
       0, 1},
      {"delay clamped", R"(presetID="1" presetClass="entr")", bhvr("500"), "100000000", "appear", "", 0, 1, 500,
       86'400'000, 1},
      {"repeat 2.5 rounds away from zero", R"(presetID="1" presetClass="entr" repeatCount="2500")", bhvr("500"), "0",
       "appear", "", 0, 1, 500, 0, 3},
      {"repeat 0 gives 1", R"(presetID="1" presetClass="entr" repeatCount="0")", bhvr("500"), "0", "appear", "", 0, 1,
       500, 0, 1},
      {"repeat clamped", R"(presetID="1" presetClass="entr" repeatCount="20000000")", bhvr("500"), "0", "appear", "",
       0, 1, 500, 0, 10'000},
      {"repeat indefinite", R"(presetID="1" presetClass="entr" repeatCount="indefinite")", bhvr("500"), "0", "appear",
       "", 0, 1, 500, 0, model::kRepeatIndefinite},
      {"repeat is not trimmed", R"(presetID="1" presetClass="entr" repeatCount=" 3000")", bhvr("500"), "0", "appear",
       "", 0, 1, 500, 0, 1},
  };
  for (const Case& c : cases) {
    const auto effects = read(timing(effect(c.attrs, c.children, c.delay)));
    // The count has to be asserted before effects[0] is touched; a wrong count ends the whole
    // test, so later cases do not run.
    ASSERT_EQ(effects.size(), 1u) << c.what;
    const model::AnimationEffect& e = effects[0];
    EXPECT_EQ(e.preset, c.preset) << c.what;
    EXPECT_EQ(e.direction, c.direction) << c.what;
    EXPECT_EQ(e.preset_class, c.cls) << c.what;
    EXPECT_EQ(e.node_type, c.start) << c.what;
    EXPECT_EQ(e.duration_ms, c.duration) << c.what;
    EXPECT_EQ(e.delay_ms, c.delay_ms) << c.what;
    EXPECT_EQ(e.repeat_count, c.repeat) << c.what;
    // Every case keeps bhvr's default target, `spid` 4, which the id map turns into 104.
    EXPECT_EQ(e.shape_id, 104u) << c.what;
    // Presence is checked, not value: both must be set for subtype 0 and also where the attribute
    // is absent, as `presetSubtype` is in the first case.
    EXPECT_TRUE(e.preset_id && e.preset_subtype) << c.what;
  }
}

TEST(Animations, BehaviourValues) {
  // Rotation is written in 60,000ths of a degree, so -21600000 / 60000 = -360. The sign stays in
  // the amount and also sets the direction; a positive turn leaves the direction empty.
  const auto spin = [](const std::string& by) {
    return read(timing(effect(R"(presetID="8" presetClass="emph")",
                              "<p:animRot by=\"" + by + "\"><p:cBhvr><p:cTn dur=\"2000\"/><p:tgtEl>"
                              "<p:spTgt spid=\"4\"/></p:tgtEl></p:cBhvr></p:animRot>")));
  };
  auto ccw = spin("-21600000");
  ASSERT_EQ(ccw.size(), 1u);
  EXPECT_EQ(ccw[0].amount, -360);
  EXPECT_EQ(ccw[0].direction, "counterClockwise");
  auto cw = spin("21600000");
  EXPECT_EQ(cw[0].amount, 360);
  EXPECT_EQ(cw[0].direction, "");

  // One effect collects values from several behaviours. The scale amount comes from `x` (150000 /
  // 100000 = 1.5) and not from `y`, the colour skips the unknown `junk` element, and the first
  // motion path wins over the second. Only animScale names a target, which is enough for the whole
  // effect. `bounceEnd` 250000 would be 2.5 and is clamped to 1.
  const auto all = read(timing(effect(
      R"(presetID="6" presetClass="emph" autoRev="1" fill="remove" accel="50000" decel="-25000" bounceEnd="250000")",
      bhvr("500", 4, "animScale", "<p:by x=\"150000\" y=\"1\"/>") +
          "<p:animClr><p:to><p:junk/><a:srgbClr val=\"FF0000\"/></p:to></p:animClr>"
          "<p:animMotion path=\"M 0 0 L 1 1 E\"/><p:animMotion path=\"second\"/>")));
  ASSERT_EQ(all.size(), 1u);
  const model::AnimationEffect& e = all[0];
  EXPECT_EQ(e.preset, "growShrink");
  EXPECT_EQ(e.amount, 1.5);
  EXPECT_TRUE(e.auto_reverse && e.fill_remove);
  EXPECT_EQ(e.accel, 0.5);
  EXPECT_EQ(e.decel, -0.25);  // not clamped
  EXPECT_EQ(e.bounce_end, 1.0);
  EXPECT_EQ(e.motion_path, "M 0 0 L 1 1 E");
  ASSERT_TRUE(e.color);
  EXPECT_EQ(*e.color, model::Color::srgb(model::rgba(0xFF, 0, 0)));
}

TEST(Animations, TargetsTriggersAndNesting) {
  // The click condition names the trigger, shape 7, while the behaviour inside the sequence names
  // the shape that is animated, 3. The expectations keep the two apart as 107 and 103.
  const std::string click7 =
      "<p:seq><p:cTn id=\"20\" nodeType=\"interactiveSeq\"><p:stCondLst><p:cond evt=\"onClick\"><p:tgtEl>"
      "<p:spTgt spid=\"7\"/></p:tgtEl></p:cond></p:stCondLst><p:childTnLst>" +
      effect(R"(presetID="10" presetClass="entr")", bhvr("500", 3)) + "</p:childTnLst></p:cTn></p:seq>";
  // Shape 99 is not in the map from ids(), so the trigger cannot be resolved although the animated
  // shape 3 can.
  const std::string click_unknown =
      "<p:seq><p:cTn id=\"21\" nodeType=\"interactiveSeq\"><p:stCondLst><p:cond evt=\"onClick\"><p:tgtEl>"
      "<p:spTgt spid=\"99\"/></p:tgtEl></p:cond></p:stCondLst><p:childTnLst>" +
      effect(R"(presetID="10" presetClass="entr")", bhvr("500", 3)) + "</p:childTnLst></p:cTn></p:seq>";
  const auto effects = read(timing(
      effect(R"(presetID="10" presetClass="entr")", bhvr("500", 4)) + click7 + click_unknown +
      // Target not on the slide, target unreadable, no target at all: no effect.
      effect(R"(presetID="10" presetClass="entr")", bhvr("500", 42)) +
      "<p:par><p:cTn presetClass=\"entr\"><p:childTnLst><p:set><p:cBhvr><p:tgtEl><p:spTgt spid=\"x\"/>"
      "</p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>" +
      "<p:par><p:cTn presetClass=\"entr\"/></p:par>" +
      // A preset node inside a preset node gives nothing of its own.
      effect(R"(presetID="1" presetClass="entr")",
             bhvr("500", 3) + effect(R"(presetID="10" presetClass="exit")", bhvr("500", 4)))));
  // Effects come in document order: the plain one, the one under click7, the one under
  // click_unknown, and the outer "appear". The three nodes without a usable target and the nested
  // exit add nothing.
  ASSERT_EQ(effects.size(), 4u);
  EXPECT_FALSE(effects[0].trigger_shape_id);
  EXPECT_EQ(effects[1].trigger_shape_id, 107u);
  EXPECT_EQ(effects[1].shape_id, 103u);
  EXPECT_FALSE(effects[2].trigger_shape_id);  // the effect stands without its trigger
  EXPECT_EQ(effects[3].preset, "appear");

  // An empty id map: nothing can be aimed.
  EXPECT_TRUE(pptx_read_timing(parse(timing(effect(R"(presetClass="entr")", bhvr("500")))), ShapeTreeState()).empty());
  // No tnLst.
  EXPECT_TRUE(read(std::string("<p:timing") + fixture::kNs + "/>").empty());
}

TEST(Animations, ParagraphBuilds) {
  // `st` and `end` are equal, so each node animates exactly one paragraph, and `grp` is the group
  // that a build has to match.
  const auto para = [](int spid, int st, const std::string& grp) {
    return "<p:par><p:cTn id=\"9\" presetID=\"10\" presetClass=\"entr\" grpId=\"" + grp +
           "\"><p:childTnLst><p:set><p:cBhvr><p:cTn dur=\"500\"/><p:tgtEl><p:spTgt spid=\"" + std::to_string(spid) +
           "\"><p:txEl><p:pRg st=\"" + std::to_string(st) + "\" end=\"" + std::to_string(st) +
           "\"/></p:txEl></p:spTgt></p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>";
  };
  const auto effects = read(timing(para(3, 0, "0") + para(3, 1, "0") + para(3, 2, "0") + para(3, 1, "1") +
                                       para(4, 2, "0"),
                                   "<p:bldLst><p:bldP spid=\"3\" grpId=\"0\" build=\"p\"/>"
                                   "<p:bldP spid=\"4\" grpId=\"0\" build=\"whole\"/></p:bldLst>"));
  // The three effects on shape 3 in group "0" merge into one, because a "p" build names that shape
  // and group. Paragraph 1 in group "1" has no such build, and the build of shape 4 is "whole", so
  // both stay separate: 1 + 1 + 1 = 3.
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_TRUE(effects[0].by_paragraph);
  // The merged effect stands for all the paragraphs, so it must not keep the index of the first
  // one.
  EXPECT_FALSE(effects[0].paragraph);
  EXPECT_FALSE(effects[1].by_paragraph);  // another group keeps its paragraph
  EXPECT_EQ(effects[1].paragraph, 1u);
  EXPECT_EQ(effects[2].paragraph, 2u);  // not built by paragraph
}

TEST(Animations, NestingAndCountLimits) {
  const std::string one = effect(R"(presetID="1" presetClass="entr")", bhvr("500"));
  const auto nested = [&](unsigned levels) {
    std::string open, close;
    for (unsigned i = 0; i < levels; ++i) open += "<p:par>", close += "</p:par>";
    return std::string("<p:tnLst") + fixture::kNs + ">" + open + "<p:cTn presetClass=\"entr\"/>" + close + "</p:tnLst>";
  };
  // 64 `par` levels around the node is the last depth that is found; one more gives nothing and no
  // error. The node has no target, yet it is collected, since targets are resolved only after this
  // step.
  for (const auto& [levels, found] : {std::pair{64u, 1u}, std::pair{65u, 0u}}) {
    std::vector<EffectNode> nodes;
    timing_collect_effect_nodes(parse(nested(levels)), std::nullopt, nodes, 0);
    EXPECT_EQ(nodes.size(), found) << levels;
  }
  std::string many;
  for (size_t i = 0; i < kMaxEffectNodes + 5; ++i) many += one;
  // The limit lets one node past the constant: kMaxEffectNodes + 5 are written and kMaxEffectNodes
  // + 1 come back, so the constant is not an exact upper bound for the result.
  EXPECT_EQ(read(timing(many)).size(), kMaxEffectNodes + 1);

  // Behaviour durations are searched 64 levels deep.
  const auto deep = [](unsigned levels) {
    std::string open, close;
    for (unsigned i = 0; i < levels; ++i) open += "<p:x>", close += "</p:x>";
    return "<p:cTn>" + open + "<p:cTn dur=\"700\"/>" + close + "</p:cTn>";
  };
  // The outer `cTn` carries no `dur`, so 700 can only come from the innermost element. Past the
  // depth limit the result is empty, not 0.
  EXPECT_EQ(timing_longest_duration(parse(deep(64)), 0), 700u);
  EXPECT_FALSE(timing_longest_duration(parse(deep(65)), 0));
}

TEST(Animations, SlidesCarryTheirEffects) {
  fixture::Deck deck;
  // Both slides hold a shape with file id 4, but only the first has a timing tree, so an effect on
  // the second would mean that state leaked between slides.
  deck.slides = {fixture::tree(fixture::sp(4)) +
                     "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst>" +
                     effect(R"(presetID="10" presetClass="entr" nodeType="clickEffect")", bhvr("750", 4)) +
                     "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>",
                 fixture::tree(fixture::sp(4))};
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_EQ(p->slides.size(), 2u);
  ASSERT_EQ(p->slides[0]->animations.size(), 1u);
  EXPECT_EQ(p->slides[0]->animations[0].duration_ms, 750u);
  // The reader assigns the model ids here, so the expected id is taken from the shape that was
  // read and not from a constant.
  EXPECT_EQ(p->slides[0]->animations[0].shape_id, p->slides[0]->shapes.at(0).id);
  EXPECT_TRUE(p->slides[1]->animations.empty());
}

}  // namespace
}  // namespace quarvelin::pptx
