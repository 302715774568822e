/*
 * Checks how markup for runs, hyperlinks, paragraphs, bullets and list styles turns into model
 * values. A test parses an XML snippet, hands the root element to a reader along with the
 * fixture's read context and part, and compares the result with a model value. The read context
 * carries state such as registered media and the next id, so reads within one test can affect
 * later ones; gtest builds a new fixture for each test. Many expectations separate an absent value
 * from an explicit default, and a clamped number from a dropped one.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/dml_list_style.h"
#include "slide-editor/pptx/dml_paragraph.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/read/theme_reader.h"

namespace quarvelin::pptx {
namespace dml_run_test {

using model::Color;
namespace link = model::link;

// Bad XML records a non-fatal failure that prints the snippet, then yields an empty element, so
// the test carries on and its later comparisons may fail too.
PptxXmlElement parse(const std::string& xml) {
  auto root = pptx_xml_parse(xml);
  EXPECT_TRUE(root.has_value()) << xml;
  return root ? std::move(*root) : PptxXmlElement();
}

// The same path fills both target fields, and the type is a fixed "x", so the link results below
// cannot depend on the relationship type. The path is copied into both fields, hence no move.
Relationship rel(std::string id, std::string resolved, bool external = false) {
  return Relationship{std::move(id), "x", "", resolved, resolved, external};
}

struct RunFixture : ::testing::Test {
  RunFixture() {
    package.add("ppt/media/image1.png", {1});
    package.add("ppt/media/sound.wav", {2});
    // Borrowed pointer into this fixture. The package is declared before the context, so it is
    // destroyed after it.
    ctx.package = &package;
    // Slide2 is the one slide with an id. The key is lower case while rSlide resolves to
    // "Slide2.xml", so getting slide 7 from it shows that the lookup ignores case.
    ctx.slide_ids = SlideIds::of({{"ppt/slides/slide2.xml", 7}});
    ctx.custom_show_names["3"] = "Short show";
    // rOther resolves to a slide path that has no id, and "rNone" is left out on purpose so that
    // tests can use an id that resolves to nothing.
    part = PartContext("ppt/slides/slide1.xml",
                       {rel("rUrl", "https://example.com/", true), rel("rSlide", "ppt/slides/Slide2.xml"),
                        rel("rOther", "ppt/slides/slide9.xml"), rel("rImg", "ppt/media/image1.png"),
                        rel("rSnd", "ppt/media/sound.wav"), rel("rProg", "C:\\tools\\run.exe", true)});
  }
  model::RunProps run(const std::string& xml) { return dml_read_run_props(ctx, part, parse(xml)); }
  std::optional<model::Hyperlink> hlink(const std::string& attrs) {
    return dml_read_hyperlink(ctx, part, parse("<hlinkClick " + attrs + "/>"));
  }

  OpcPackage package;
  ReadContext ctx;
  PartContext part;
};

// Numbers are scaled first and then limited. Size is in hundredths of a point: 1800 gives 18, 50
// gives 0.5 and is raised to 1, 500000 gives 5000 and is cut to 4000. Baseline is in thousandths
// of a percent, so 30000 gives 0.3. A negative kern becomes 0, while negative spacing is kept.
TEST_F(RunFixture, Attributes) {
  EXPECT_EQ(run("<rPr/>"), model::RunProps{});
  struct Case {
    const char* attrs;
    std::optional<double> size, baseline, spacing, kern;
  };
  const Case cases[] = {
      {R"(sz="1800")", 18, {}, {}, {}},
      {R"(sz="50")", 1, {}, {}, {}},
      {R"(sz="500000")", 4000, {}, {}, {}},
      {R"(sz="big")", {}, {}, {}, {}},
      {R"(baseline="30000")", {}, 0.3, {}, {}},
      {R"(baseline="-25000")", {}, -0.25, {}, {}},
      {R"(spc="-150")", {}, {}, -1.5, {}},
      {R"(kern="-100")", {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    const auto r = run(std::string("<rPr ") + c.attrs + "/>");
    // All four fields are compared in every case, so a value that lands in the wrong field fails
    // as well.
    EXPECT_EQ(r.size, c.size) << c.attrs;
    EXPECT_EQ(r.baseline, c.baseline) << c.attrs;
    EXPECT_EQ(r.spacing, c.spacing) << c.attrs;
    EXPECT_EQ(r.kern, c.kern) << c.attrs;
  }
  auto r = run(R"(<rPr lang="" b="1" i="0" noProof="x" u="sng" strike="noStrike" cap="none"/>)");
  // An empty language is a value of its own and is kept, not treated as absent.
  EXPECT_EQ(r.language, "");
  EXPECT_EQ(r.bold, true);
  EXPECT_EQ(r.italic, false);
  EXPECT_FALSE(r.no_proof);
  EXPECT_EQ(r.underline, "sng");
  // "noStrike" is stored as an explicit none, which differs from the missing attribute checked at
  // the end of this test.
  EXPECT_EQ(r.strike, model::TextStrike::kNone);
  EXPECT_EQ(r.caps, model::TextCaps::kNone);
  r = run(R"(<rPr strike="dblStrike" cap="small"/>)");
  EXPECT_EQ(r.strike, model::TextStrike::kDouble);
  EXPECT_EQ(r.caps, model::TextCaps::kSmall);
  EXPECT_FALSE(run("<rPr/>").strike);
}

TEST_F(RunFixture, Children) {
  // The solid fill follows a gradient and is the one that stays. The gradient inside fillOverlay
  // must not reach the run's own fill, and the unknown child of highlight is passed over to find
  // the colour.
  auto r = run(R"(<rPr><gradFill/><solidFill><srgbClr val="FF0000"/></solidFill><ln w="12700"/>
      <effectLst><fillOverlay><gradFill/></fillOverlay><outerShdw/></effectLst>
      <highlight><x/><prstClr val="yellow"/></highlight><uFill><gradFill/></uFill>
      <latin typeface=""/><ea typeface="MS Gothic"/><sym typeface="Wingdings"/><cs/></rPr>)");
  EXPECT_EQ(r.fill, model::Fill(model::SolidFill{Color::srgb(model::rgba(255, 0, 0))}));
  ASSERT_TRUE(r.outline);
  // 12700 EMU make one point.
  EXPECT_EQ(r.outline->width, 1.0);
  EXPECT_TRUE(r.outer_shadow);
  EXPECT_EQ(r.highlight, Color::preset("yellow"));
  // A gradient cannot give a single underline colour, so none is set; the solid uFill further down
  // does give one.
  EXPECT_FALSE(r.underline_color);
  // An empty typeface counts as no typeface for a run, the same as the missing attribute on cs.
  EXPECT_FALSE(r.latin);
  EXPECT_EQ(r.east_asian, "MS Gothic");
  EXPECT_EQ(r.symbol, "Wingdings");
  EXPECT_FALSE(r.complex_script);
  r = run(R"(<rPr><uFill><solidFill><schemeClr val="accent3"/></solidFill></uFill></rPr>)");
  EXPECT_EQ(r.underline_color, Color::scheme(model::SchemeSlot::kAccent3));
}

TEST_F(RunFixture, TypefaceHints) {
  struct Case {
    const char* attrs;
    std::optional<model::TypefaceHint> hint;
  };
  // A negative charset is read as an unsigned byte: -128 + 256 = 128. In the "X" case the panose
  // has 19 digits and the pitch 300 does not fit a byte, so both are dropped; with no part left,
  // the whole hint is absent, not an empty one.
  const Case cases[] = {
      {R"(typeface="Palatino Linotype" pitchFamily="18" charset="0")", model::TypefaceHint{std::nullopt, 18, 0}},
      // Signed bytes in the markup; PANOSE digits only when there are exactly twenty of them.
      {R"(typeface="MS Mincho" panose="02020609040205080304" charset="-128")",
       model::TypefaceHint{"02020609040205080304", std::nullopt, 128}},
      {R"(typeface="X" panose="0202060904020508030" pitchFamily="300")", std::nullopt},
      {R"(typeface="Arial")", std::nullopt},
      {R"(typeface="" pitchFamily="18")", std::nullopt},  // no typeface: no hint either
  };
  // Every typeface element of a run keeps its own hint, and so does a bullet's font.
  using Slot = std::optional<model::TypefaceHint> model::RunProps::*;
  // Pointers to members let one loop check the three hint fields by element name.
  const std::pair<const char*, Slot> elements[] = {{"latin", &model::RunProps::latin_hint},
                                                   {"ea", &model::RunProps::east_asian_hint},
                                                   {"cs", &model::RunProps::complex_script_hint}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    for (const auto& [element, slot] : elements) {
      const model::RunProps r = run(std::string("<rPr><") + element + " " + c.attrs + "/></rPr>");
      EXPECT_EQ(r.*slot, c.hint) << element;
    }
    const auto bullet = dml_read_paragraph_props(ctx, part, parse(std::string("<pPr><buFont ") + c.attrs + "/></pPr>"));
    EXPECT_EQ(bullet.props.bullet_font_hint, c.hint);
  }
  // A theme's font collection keeps the hints of its three elements.
  const PptxXmlElement minor = parse(R"(<minorFont><latin typeface="Georgia" pitchFamily="18"/>
      <ea typeface="MS Mincho" panose="02020609040205080304"/><cs typeface="David" charset="-79"/></minorFont>)");
  const model::FontCollection collection = theme_read_font_collection(&minor);
  EXPECT_EQ(collection.latin_hint, (model::TypefaceHint{std::nullopt, 18, std::nullopt}));
  EXPECT_EQ(collection.east_asian_hint, (model::TypefaceHint{"02020609040205080304", std::nullopt, std::nullopt}));
  // -79 + 256 = 177, the same wrap as for runs.
  EXPECT_EQ(collection.complex_script_hint, (model::TypefaceHint{std::nullopt, std::nullopt, 177}));
  // The symbol typeface has no hint of its own; a later element without a typeface drops it.
  EXPECT_EQ(run(R"(<rPr><sym typeface="Wingdings" charset="2"/></rPr>)"), run(R"(<rPr><sym typeface="Wingdings"/></rPr>)"));
  EXPECT_FALSE(run(R"(<rPr><ea typeface="A" pitchFamily="18"/><ea/></rPr>)").east_asian_hint);
  EXPECT_FALSE(dml_read_paragraph_props(ctx, part, parse(R"(<pPr><buFont typeface="A" pitchFamily="18"/><buFont/></pPr>)"))
                   .props.bullet_font_hint);
}

TEST_F(RunFixture, HyperlinkTargets) {
  struct Case {
    const char* attrs;
    std::optional<model::HyperlinkTarget> target;
  };
  // The action is looked at before the relationship. With no action, or with hlinkfile, the
  // relationship decides: a known slide path gives its slide id, other targets become a URL. A
  // slide jump has no such fallback, so rOther yields no link there. For custom shows, id 3 finds
  // its name, the unknown id 9 serves as the name itself, and missing parameters default to id "0"
  // and return true. Jump names are case sensitive, and an unsupported action such as macro gives
  // no link even when the relationship resolves.
  const Case cases[] = {
      {R"(r:id="rUrl")", link::Url{"https://example.com/"}},
      {R"(r:id="rSlide")", link::Slide{7}},
      {R"(r:id="rOther")", link::Url{"ppt/slides/slide9.xml"}},
      {R"(r:id="rImg")", link::Url{"ppt/media/image1.png"}},  // a picture part is never a slide
      {R"(r:id="rNone")", std::nullopt},
      {R"()", std::nullopt},
      {R"(r:id="rUrl" action="ppaction://hlinkfile")", link::Url{"https://example.com/"}},
      {R"(action="ppaction://hlinkshowjump?jump=firstslide")", link::FirstSlide{}},
      {R"(action="ppaction://hlinkshowjump?jump=lastslide")", link::LastSlide{}},
      {R"(action="ppaction://hlinkshowjump?jump=nextslide")", link::NextSlide{}},
      {R"(action="ppaction://hlinkshowjump?jump=previousslide")", link::PreviousSlide{}},
      {R"(action="ppaction://hlinkshowjump?jump=endshow")", link::EndShow{}},
      {R"(action="ppaction://hlinkshowjump?jump=lastslideviewed")", link::LastSlideViewed{}},
      {R"(action="ppaction://hlinkshowjump?jump=NextSlide")", std::nullopt},
      {R"(r:id="rSlide" action="ppaction://hlinksldjump")", link::Slide{7}},
      {R"(r:id="rOther" action="ppaction://hlinksldjump")", std::nullopt},
      {R"(action="ppaction://hlinksldjump")", std::nullopt},
      {R"(action="ppaction://customshow?id=3&amp;return=true")", link::CustomShow{"Short show", true}},
      {R"(action="ppaction://customshow?id=3&amp;return=0")", link::CustomShow{"Short show", false}},
      {R"(action="ppaction://customshow?return=false&amp;id=9")", link::CustomShow{"9", false}},
      {R"(action="ppaction://customshow?")", link::CustomShow{"0", true}},
      {R"(action="ppaction://program")", link::Program{""}},
      {R"(r:id="rProg" action="ppaction://program")", link::Program{"C:\\tools\\run.exe"}},
      {R"(action="ppaction://media")", link::MediaPlayback{}},
      {R"(r:id="rUrl" action="ppaction://macro?name=x")", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto h = hlink(c.attrs);
    // Equal presence is asserted first, so when a link exists the expected target may be
    // dereferenced below. A mismatch ends the test and skips the remaining cases.
    ASSERT_EQ(h.has_value(), c.target.has_value()) << c.attrs;
    if (h) {
      EXPECT_EQ(h->target, *c.target) << c.attrs;
    }
  }
}

TEST_F(RunFixture, HyperlinkDetails) {
  auto h = dml_read_hyperlink(ctx, part, parse(R"(<hlinkClick r:id="rUrl" tooltip="Go" highlightClick="1">
      <snd r:embed="rSnd" name="x.wav"/></hlinkClick>)"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->tooltip, "Go");
  EXPECT_TRUE(h->highlight_click);
  EXPECT_FALSE(h->end_sound);
  ASSERT_TRUE(h->sound);
  // Reading the link registers the sound as media in the context; the link holds just the id, here
  // that of the item added last.
  EXPECT_EQ(ctx.media.back().id, *h->sound);
  // A dropped click link clears an earlier one.
  const auto r = run(R"(<rPr><hlinkClick r:id="rUrl"/><hlinkMouseOver r:id="rSlide"/>
      <hlinkClick r:id="rUrl" action="ppaction://ole?verb=0"/></rPr>)");
  // The second click link has an unsupported action and reads as nothing, and that result
  // overwrites the first. The hover link sits in its own field and is untouched.
  EXPECT_FALSE(r.click_link);
  ASSERT_TRUE(r.hover_link);
  EXPECT_EQ(r.hover_link->target, model::HyperlinkTarget(link::Slide{7}));
}

// Takes the result by value so the properties can be moved out; the level and the default-run flag
// are discarded.
model::ParagraphProps props_of(DmlParagraphProps p) { return std::move(p.props); }

TEST_F(RunFixture, ParagraphProperties) {
  auto p = dml_read_paragraph_props(ctx, part, parse("<pPr/>"));
  EXPECT_EQ(p.props, model::ParagraphProps{});
  EXPECT_FALSE(p.level);
  EXPECT_FALSE(p.has_default_run_props);

  // Levels are clamped to 0 to 8, not rejected.
  EXPECT_EQ(dml_read_paragraph_props(ctx, part, parse(R"(<pPr lvl="12"/>)")).level, 8);
  EXPECT_EQ(dml_read_paragraph_props(ctx, part, parse(R"(<pPr lvl="-3"/>)")).level, 0);

  // Lengths are in EMU: 342900 / 12700 = 27 points. Percentages divide by 100000 and point spacing
  // by 100, so 150000 is 1.5 and 1800 is 18. The negative space after is raised to 0, and the
  // bullet size 0.1 is raised to 0.25.
  auto pp = props_of(dml_read_paragraph_props(ctx, part, parse(R"(<pPr marL="342900" indent="-342900" algn="thaiDist"
      fontAlgn="nonsense" rtl="1"><lnSpc><spcPct val="150000"/></lnSpc><spcBef><spcPts val="1800"/></spcBef>
      <spcAft><spcPts val="-5"/></spcAft><buClr><x/></buClr><buSzPct val="10000"/><buFont typeface=""/>
      <tabLst/><defRPr sz="2000"/></pPr>)")));
  EXPECT_EQ(pp.margin_left, 27);
  EXPECT_EQ(pp.indent, -27);
  EXPECT_EQ(pp.alignment, model::TextAlign::kJustified);
  // An unknown font alignment is kept as written, unlike the text alignment, which is mapped to an
  // enum.
  EXPECT_EQ(pp.font_align, "nonsense");
  EXPECT_EQ(pp.rtl, true);
  EXPECT_EQ(pp.line_spacing, model::Spacing::percent(1.5));
  EXPECT_EQ(pp.space_before, model::Spacing::points(18));
  EXPECT_EQ(pp.space_after, model::Spacing::points(0));
  EXPECT_FALSE(pp.bullet_color);
  EXPECT_EQ(pp.bullet_size, 0.25);
  // For a bullet an empty typeface is kept as an empty string, while a run drops it.
  EXPECT_EQ(pp.bullet_font, "");
  // An empty tabLst gives a present but empty list, which is not the same as having no list.
  EXPECT_EQ(pp.tab_stops, std::vector<model::TabStop>{});
  EXPECT_EQ(pp.default_run_props.size, 20);

  // Repeated elements: a later one without a usable value clears the earlier one, as with spcBef
  // and buSzPct here. Some missing values have defaults instead: spcPct without val means 100
  // percent, and srgbClr without val means opaque black.
  pp = props_of(dml_read_paragraph_props(ctx, part, parse(R"(<pPr algn="dist"><lnSpc><spcPct/></lnSpc>
      <spcBef><spcPct val="20000000"/></spcBef><spcBef/><buSzPct val="500000"/><buSzPct val="x"/>
      <buFont/><buClr><srgbClr/></buClr></pPr>)")));
  EXPECT_EQ(pp.alignment, model::TextAlign::kDistributed);
  EXPECT_EQ(pp.line_spacing, model::Spacing::percent(1));
  EXPECT_FALSE(pp.space_before);
  EXPECT_FALSE(pp.bullet_size);
  EXPECT_FALSE(pp.bullet_font);
  EXPECT_EQ(pp.bullet_color, Color::srgb(model::kOpaqueBlack));
}

TEST_F(RunFixture, Bullets) {
  struct Case {
    const char* children;
    std::optional<model::Bullet> bullet;
  };
  using namespace model::bullet;
  // Bullet text is cut to four code points, not bytes: the accented letter, the ideograph, the
  // emoji and "x" stay, and "y" goes. Start numbers are clamped to 1 to 32767. A picture that
  // cannot be resolved leaves the earlier bullet in place. The expected picture id is worked out
  // while this table is built, before any read, so a case placed earlier that takes an id would
  // break it.
  const Case cases[] = {
      {"<buChar/>", Character{"\u2022"}},
      {R"(<buChar char="abcdef"/>)", Character{"abcd"}},
      {"<buChar char=\"\u00e9\u4e2d\U0001F600xy\"/>", Character{"\u00e9\u4e2d\U0001F600x"}},
      {"<buAutoNum/>", AutoNumber{"arabicPeriod", 1}},
      {R"(<buAutoNum type="romanUcPeriod" startAt="0"/>)", AutoNumber{"romanUcPeriod", 1}},
      {R"(<buAutoNum startAt="100000"/>)", AutoNumber{"arabicPeriod", 32767}},
      {R"(<buChar/><buBlip><blip r:embed="rNone"/></buBlip>)", Character{}},
      {R"(<buBlip><blip r:embed="rImg"/></buBlip>)", Picture{ctx.next_id + 1}},
      {"<buNone/><buChar/>", Character{}},
      {"<buChar/><buNone/>", None{}},
      {"<buClrTx/><buSzTx/>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto p = dml_read_paragraph_props(ctx, part, parse(std::string("<pPr>") + c.children + "</pPr>"));
    EXPECT_EQ(p.props.bullet, c.bullet) << c.children;
  }
  std::string tabs = "<tabLst>";
  // Seventy stops at one position: duplicates are kept, and the list is cut at 64.
  for (int i = 0; i < 70; ++i) tabs += "<tab pos=\"12700\"/>";
  const auto stops = dml_read_tab_stops(parse(tabs + "</tabLst>"));
  ASSERT_EQ(stops.size(), 64u);
  EXPECT_EQ(stops[0], (model::TabStop{"l", 1}));
}

TEST_F(RunFixture, ListStyles) {
  auto ls = dml_read_list_style(ctx, part, parse(R"(<lstStyle><lvl3pPr algn="r"/></lstStyle>)"));
  // The list grows to the highest level given. Levels below it that were not in the markup stay
  // absent.
  ASSERT_EQ(ls.levels.size(), 3u);
  EXPECT_FALSE(ls.levels[0] || ls.levels[1]);
  EXPECT_EQ(ls.levels[2]->alignment, model::TextAlign::kRight);

  // The number in the element name picks the level and must be 1 to 9. A leading zero or plus sign
  // is accepted, so lvl01pPr is level 1 again and its centring wins over the earlier left
  // alignment; its lvl attribute does not move it. Names numbered 0, 10, -1 or 256, or without
  // digits, are ignored.
  ls = dml_read_list_style(ctx, part, parse(R"(<lstStyle><lvl0pPr/><lvl10pPr/><lvl-1pPr/><lvl+pPr/><lvlpPr/>
      <lvl1pPr algn="l"/><lvl01pPr algn="ctr" lvl="5"><defRPr b="1"/></lvl01pPr><lvl+2pPr/><lvl256pPr/></lstStyle>)"));
  ASSERT_EQ(ls.levels.size(), 2u);
  EXPECT_EQ(ls.levels[0]->alignment, model::TextAlign::kCenter);
  EXPECT_EQ(ls.levels[0]->default_run_props.bold, true);
  // Level 2 was named without content, so it is present with default properties, not absent.
  EXPECT_EQ(ls.levels[1], model::ParagraphProps{});
  EXPECT_EQ(dml_read_list_style(ctx, part, parse("<lstStyle><x/>t</lstStyle>")), model::ListStyle{});
  EXPECT_EQ(dml_list_level_number("lvl9pPr"), 9u);
  EXPECT_FALSE(dml_list_level_number("Lvl1pPr"));
}

}  // namespace dml_run_test
}  // namespace quarvelin::pptx
