// The finishing passes: inherited placeholder geometry, theme text anchors, header and footer.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/read/finishing.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

using fixture::Deck;

// Builds one p:sp whose p:nvPr holds `ph` verbatim. An empty `geometry` leaves p:spPr without a
// shape preset, which is how the tests say "this shape states no geometry of its own".
std::string ph_sp(int id, const std::string& ph, const std::string& geometry, const std::string& text = "") {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"p\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr>" + geometry + "</p:spPr>" + text + "</p:sp>";
}
std::string prst(const std::string& name) { return "<a:prstGeom prst=\"" + name + "\"/>"; }
std::string body(const std::string& runs, const std::string& body_pr = "<a:bodyPr/>") {
  return "<p:txBody>" + body_pr + "<a:p>" + runs + "</a:p></p:txBody>";
}

// Goes through the public entry point, so the finishing passes run in their real order after the
// whole package is read. A read error is recorded without stopping the test, and an empty
// presentation comes back.
model::Presentation read(const Deck& deck) {
  auto out = pptx_read_presentation(deck.build());
  EXPECT_TRUE(out) << (out ? "" : out.error().display());
  return out ? std::move(*out) : model::Presentation{};
}

model::Geometry preset(const char* name) { return model::PresetGeometry{name, {}}; }

TEST(Finishing, PlaceholderGeometryIsInherited) {
  const std::string ns = fixture::kNs;
  Deck deck;
  // The master's title has an ellipse to hand down, while its body has no geometry and nothing
  // above it to take one from.
  deck.master_shapes = ph_sp(2, "<p:ph type=\"title\"/>", prst("ellipse")) + ph_sp(3, "<p:ph type=\"body\" idx=\"1\"/>", "");
  // Four cases on one slide: a title matched by type, a placeholder given by idx alone, a date
  // with no counterpart above, and a title inside a group.
  deck.slides = {fixture::tree(ph_sp(2, "<p:ph type=\"title\"/>", "") + ph_sp(3, "<p:ph idx=\"1\"/>", "") +
                               ph_sp(4, "<p:ph type=\"dt\" idx=\"7\"/>", "") +
                               "<p:grpSp>" + ph_sp(5, "<p:ph type=\"title\"/>", "") + "</p:grpSp>")};
  deck.extra = {{"ppt/slideLayouts/slideLayout1.xml",
                 "<p:sldLayout" + ns + ">" + fixture::tree(ph_sp(2, "<p:ph type=\"title\"/>", "") +
                                                           ph_sp(3, "<p:ph idx=\"1\"/>", prst("roundRect"))) +
                     "</p:sldLayout>"}};
  const auto p = read(deck);
  const auto& layout = p.masters.at(0)->layouts.at(0);
  EXPECT_EQ(layout.shapes.at(0).geometry, preset("ellipse"));  // from the master
  const auto& shapes = p.slides.at(0)->shapes;
  EXPECT_EQ(shapes.at(0).geometry, preset("ellipse"));    // layout's was inherited from the master first
  EXPECT_EQ(shapes.at(1).geometry, preset("roundRect"));  // the layout's own
  EXPECT_EQ(shapes.at(2).geometry, preset("rect"));       // nothing to inherit
  // The grouped title stays a rect although the master and layout titles are ellipses, so a
  // group's children do not inherit here.
  EXPECT_EQ(model::shape_group(shapes.at(3))->children.at(0).geometry, preset("rect"));
  EXPECT_EQ(p.masters[0]->shapes.at(1).geometry, preset("rect"));
}

TEST(Finishing, ThemeAnchors) {
  auto theme_with = [](const char* xml) {
    // A null argument leaves extra_xml as a new Theme has it, which must give no anchor.
    model::Theme t;
    if (xml) t.extra_xml = xml;
    return theme_defaults_text_anchor(t);
  };
  EXPECT_FALSE(theme_with(nullptr));
  EXPECT_EQ(theme_with("<a:objectDefaults><a:spDef><a:bodyPr anchor=\"ctr\"/></a:spDef></a:objectDefaults>"),
            model::TextAnchor::kCenter);
  EXPECT_EQ(theme_with("<a:spDef><a:bodyPr rtlCol=\"0\" anchor=\"b\"></a:bodyPr></a:spDef>"), model::TextAnchor::kBottom);
  // The empty spDef ends the search: the bodyPr that follows belongs to txDef and must not be
  // taken for the shape default.
  EXPECT_FALSE(theme_with("<a:spDef/><a:txDef><a:bodyPr anchor=\"b\"/></a:txDef>"));
  EXPECT_FALSE(theme_with("<a:spDef><a:bodyPr anchor=\"\"/></a:spDef>"));
  // An empty or unknown anchor value gives no anchor instead of falling back to a default.
  EXPECT_FALSE(theme_with("<a:spDef><a:bodyPr anchor=\"middle\"/></a:spDef>"));

  struct Case {
    bool placeholder, text_box;
    std::optional<model::TextAnchor> own;
    model::TextAnchor theme;
    std::optional<model::TextAnchor> result;
  };
  using A = model::TextAnchor;
  // For a plain shape, centre comes out as no value, whether it came from the theme (second row)
  // or from the shape itself (fourth row); top and bottom are written out. Text boxes and
  // placeholders keep what they had, as the last two rows show.
  const Case cases[] = {
      {false, false, std::nullopt, A::kTop, A::kTop},
      {false, false, std::nullopt, A::kCenter, std::nullopt},
      {false, false, std::nullopt, A::kBottom, A::kBottom},
      {false, false, A::kCenter, A::kBottom, std::nullopt},
      {false, true, std::nullopt, A::kBottom, std::nullopt},
      {true, false, A::kCenter, A::kBottom, A::kCenter},
  };
  for (const Case& c : cases) {
    model::Shape s;
    if (c.placeholder) s.placeholder = model::Placeholder{};
    s.text_box = c.text_box;
    // The anchor lives in the text body's properties, so the shape needs a body before it can be
    // set or checked.
    s.text = model::TextBody{};
    s.text->body_props.anchor = c.own;
    shape_apply_theme_anchor(c.theme, s);
    EXPECT_EQ(s.text->body_props.anchor, c.result);
  }
}

TEST(Finishing, HeaderAndFooterComeFromSlides) {
  Deck none;
  EXPECT_EQ(read(none).header_footer, model::HeaderFooterInfo{});

  Deck deck;
  // The first slide has a date field and an empty footer; the second has typed texts for both and
  // the only slide number.
  deck.slides = {
      fixture::tree(ph_sp(2, "<p:ph type=\"dt\"/>", "", body("<a:fld id=\"{1}\" type=\"datetime1\"><a:t>x</a:t></a:fld>")) +
                    ph_sp(3, "<p:ph type=\"ftr\"/>", "", body(""))),
      fixture::tree(ph_sp(2, "<p:ph type=\"dt\"/>", "", body("<a:r><a:t>1 May</a:t></a:r>")) +
                    ph_sp(3, "<p:ph type=\"ftr\"/>", "", body("<a:r><a:t>Team</a:t></a:r>")) +
                    ph_sp(4, "<p:ph type=\"sldNum\"/>", "")),
  };
  const auto hf = read(deck).header_footer;
  // A placeholder on one slide is enough to set its flag, and it needs no text: sldNum has none.
  EXPECT_TRUE(hf.date_shown && hf.footer_shown && hf.slide_number_shown);
  // The date text is the second slide's typed run, not the "x" cached in the first slide's field.
  EXPECT_EQ(hf.date_text, "1 May");
  // The first footer placeholder has no text, so the footer text stays empty there and is
  // never taken later (only while it is empty: "Team" fills it).
  EXPECT_EQ(hf.footer_text, "Team");
}

}  // namespace
}  // namespace quarvelin::pptx
