/*
 * Checks the building blocks under the slide edit ops: finding an element, making object ids, and
 * building the requests for frames, alt text, shape properties, fills and outlines. The tests work
 * on small in-memory elements and need no network. Results are mostly compared as exact JSON text,
 * in which object keys are in alphabetical order while the names in a fields mask keep the order
 * they were added. Refusals are checked by their full message, so changing a message means
 * changing it here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "google/deck/gslides_element_requests.h"
#include "google/deck/gslides_fill_requests.h"
#include "google/deck/gslides_object_ids.h"
#include "google/deck/gslides_shape_lookup.h"
#include "google/deck/gslides_shape_properties.h"
#include "tests/app/google/deck/gslides_ops_fixture.h"

namespace pelnor::google::deck {
namespace {

using namespace testing;
using base::json::Json;

// Built so that lookups compete. "Caption" is the title of element 1 and the object id of element
// 5, "7" is an id that looks like a number, and the picture sits two groups deep. The expected
// indexes below depend on this order.
std::vector<GslidesElement> lookup_slide() {
  return {
      element("e0", "shape", {0, 0, 10, 10}),
      element("e1", "text_box", {0, 0, 10, 10}, "Caption"),
      element("7", "shape", {0, 0, 10, 10}),
      placeholder("e3", "CENTERED_TITLE", {0, 0, 10, 10}),
      group("g1", {group("g2", {element("pic", "picture", {0, 0, 5, 5}, "Logo")})}),
      element("Caption", "shape", {0, 0, 10, 10}),
  };
}

// No element has "title" as its title or id, so it is taken as a role word. It matches the
// CENTERED_TITLE placeholder in any case, which is why three spellings give index 3.
TEST(GslidesCompileLookup, FindsTopLevelShapes) {
  const auto elements = lookup_slide();
  const struct {
    mcp::ShapeRef shape;
    std::size_t index;
  } cases[] = {
      {std::string("e0"), 0},
      {std::string("Caption"), 1},  // a title before a later element's object id
      {std::uint32_t{7}, 2},        // a number compares as its decimal text
      {std::string("title"), 3},
      {std::string("Title"), 3},
      {std::string("TITLE"), 3},
      {std::string("g1"), 4},
  };
  for (const auto& c : cases) {
    const auto found = gslides_find_shape(elements, c.shape);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, c.index);
  }
}

TEST(GslidesCompileLookup, RefusesWhatItCannotFind) {
  const auto elements = lookup_slide();
  EXPECT_EQ(gslides_find_shape(elements, std::string("heading")).error(),
            "this slide has no top-level shape with name \"heading\"; inspect_presentation lists them.");
  EXPECT_EQ(gslides_find_shape(elements, std::uint32_t{9}).error(),
            "this slide has no top-level shape with id 9; inspect_presentation lists them.");
  // Group members and role words without a matching placeholder are not top-level finds.
  EXPECT_FALSE(gslides_find_shape(elements, std::string("Logo")));
  EXPECT_FALSE(gslides_find_shape(elements, std::string("body")));
}

// A path holds one index per level: {4, 0, 0} is element 4 (g1), its child 0 (g2), and that
// group's child 0 (pic). A top-level find gives a path of length one, and a failed search gives
// the same message as the plain lookup.
TEST(GslidesCompileLookup, PathsReachIntoGroups) {
  const auto elements = lookup_slide();
  EXPECT_EQ(gslides_find_shape_path(elements, std::string("Logo")).value(), (std::vector<std::size_t>{4, 0, 0}));
  EXPECT_EQ(gslides_find_shape_path(elements, std::string("g2")).value(), (std::vector<std::size_t>{4, 0}));
  EXPECT_EQ(gslides_find_shape_path(elements, std::string("title")).value(), (std::vector<std::size_t>{3}));
  EXPECT_EQ(gslides_find_shape_path(elements, std::string("nothing")).error(),
            "this slide has no top-level shape with name \"nothing\"; inspect_presentation lists them.");
  auto copy = elements;
  EXPECT_EQ(gslides_element_at_path(copy, {4, 0, 0}).object_id, "pic");
}

TEST(GslidesCompileObjectIds, AreRandomVersion4Prefixes) {
  // After the 3-character prefix come the first 20 hex digits of a version 4 UUID, 23 characters
  // in all. The 13th digit is the version, 4, and the 17th is the variant, 8 to b. That leaves 74
  // random bits, so a repeat among 50 ids would point to a broken generator, not to chance.
  const std::regex form("hv_[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{3}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = gslides_new_object_id();
    EXPECT_EQ(id.size(), 23u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_TRUE(std::regex_match(gslides_random_ids()(), form));
}

// The size carries the full extent and both scales stay 1, so position and size can be sent as
// whole EMU without fractions.
TEST(GslidesCompileElementRequests, ElementPropertiesAreIntegers) {
  EXPECT_EQ(base::json::write(gslides_element_properties("p1", {100, 200, 3000, 4000})),
            R"({"pageObjectId":"p1","size":{"height":{"magnitude":4000,"unit":"EMU"},)"
            R"("width":{"magnitude":3000,"unit":"EMU"}},"transform":{"scaleX":1,"scaleY":1,)"
            R"("translateX":100,"translateY":200,"unit":"EMU"}})");
}

TEST(GslidesCompileElementRequests, SetElementFrameFitsTheTransform) {
  // The object keeps its size of 100 by 50 and is scaled instead: 200 / 100 and 100 / 50 both give
  // 2. The comparison is on text, so even the sign of the zero in shearX matters.
  GslidesElement plain = element("a", "shape", {0, 0, 100, 50});
  const Json request = gslides_set_element_frame(plain, {10, 20, 200, 100}).value();
  EXPECT_EQ(base::json::write(request),
            R"({"updatePageElementTransform":{"applyMode":"ABSOLUTE","objectId":"a","transform":)"
            R"({"scaleX":2.0,"scaleY":2.0,"shearX":-0.0,"shearY":0.0,"translateX":10,"translateY":20,"unit":"EMU"}}})");
  EXPECT_EQ(*plain.frame, (EmuFrame{10, 20, 200, 100}));

  // Rotated by 90 degrees: the rotation stays, the translations are whole numbers.
  GslidesElement turned = element("b", "shape", {3500, 500, 2000, 1000});
  // The transform maps (x, y) to (5000 - y, x), so a 2000 by 1000 shape covers x 4000 to 5000 and
  // y 0 to 2000, centred on (4500, 1000). The frame describes the unrotated box around the same
  // centre, hence x 3500 and y 500. Setting that same frame must therefore give back the same
  // transform.
  turned.transform = AffineTransform{0, -1, 1, 0, 5000, 0};
  turned.frame_from_layout = true;
  const Json moved = gslides_set_element_frame(turned, {3500, 500, 2000, 1000}).value();
  const Json& t = moved["updatePageElementTransform"]["transform"];
  // Sines and cosines of a right angle are not exact in floating point, so the scales are compared
  // with a tolerance.
  EXPECT_NEAR(t["scaleX"].get<double>(), 0, 1e-12);
  EXPECT_NEAR(t["scaleY"].get<double>(), 0, 1e-12);
  EXPECT_DOUBLE_EQ(t["shearX"].get<double>(), -1);
  EXPECT_DOUBLE_EQ(t["shearY"].get<double>(), 1);
  EXPECT_EQ(t["translateX"], 5000);
  EXPECT_EQ(t["translateY"], 0);
  EXPECT_TRUE(t["translateX"].is_number_integer());
  EXPECT_FALSE(turned.frame_from_layout);

  // A group from the fixture has no frame or size to scale from. The failed call must also leave
  // the frame unset.
  GslidesElement unsized = group("grp", {}, "Box");
  EXPECT_EQ(gslides_set_element_frame(unsized, {0, 0, 1, 1}).error(),
            "\"Box\" has no size Google reports, so it cannot be moved here.");
  EXPECT_FALSE(unsized.frame);
}

// A missing value and an empty one differ: nullopt leaves the key out of the request, while an
// empty string is sent as an empty description.
TEST(GslidesCompileElementRequests, AltTextCarriesOnlyWhatIsGiven) {
  EXPECT_EQ(base::json::write(gslides_alt_text_request("s", std::string("Logo"), std::nullopt)),
            R"({"updatePageElementAltText":{"objectId":"s","title":"Logo"}})");
  EXPECT_EQ(base::json::write(gslides_alt_text_request("s", std::nullopt, std::string(""))),
            R"({"updatePageElementAltText":{"description":"","objectId":"s"}})");
}

// Settings the API accepts are merged into one request, and the others become warnings. A warning
// names the element by its title, or by its object id when it has none. Values of the wrong type,
// such as 3 or true, are passed over silently, but the wrap key brings its warning even when it is
// null.
TEST(GslidesCompileShapeProperties, BuildsOneRequestAndWarnings) {
  const GslidesElement box = element("tb", "text_box", {0, 0, 10, 10});
  const GslidesElement named = element("tb", "text_box", {0, 0, 10, 10}, "Note");
  const struct {
    const char* op;
    const GslidesElement* element;
    const char* request;  // empty: none
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"vertical_align":"middle","autofit":"none"})", &box,
       R"({"updateShapeProperties":{"fields":"contentAlignment,autofit.autofitType","objectId":"tb",)"
       R"("shapeProperties":{"autofit":{"autofitType":"NONE"},"contentAlignment":"MIDDLE"}}})",
       {}},
      {R"({"autofit":"shrink"})", &named, "",
       {"\"Note\": Google Slides' API cannot turn on autofit; set it in Format options."}},
      {R"({"autofit":"resize","wrap":false})", &box, "",
       {"\"tb\": Google Slides' API cannot turn on autofit; set it in Format options.",
        "Google Slides always wraps text in a box; wrap was ignored."}},
      {R"({"vertical_align":3,"autofit":true,"wrap":null})", &box, "",
       {"Google Slides always wraps text in a box; wrap was ignored."}},
      {R"({"vertical_align":"bottom"})", &box,
       R"({"updateShapeProperties":{"fields":"contentAlignment","objectId":"tb",)"
       R"("shapeProperties":{"contentAlignment":"BOTTOM"}}})",
       {}},
  };
  for (const auto& c : cases) {
    std::vector<Json> requests;
    std::vector<std::string> warnings;
    ASSERT_TRUE(gslides_shape_properties_request(*c.element, op_json(c.op), requests, warnings)) << c.op;
    EXPECT_EQ(requests.empty() ? "" : base::json::write(requests.at(0)), c.request) << c.op;
    EXPECT_LE(requests.size(), 1u);
    EXPECT_EQ(warnings, c.warnings) << c.op;
  }
}

// Words are matched with their exact case and checked before anything is written. The wrap key
// would normally add a warning, so empty lists show that a refused op leaves nothing half done.
TEST(GslidesCompileShapeProperties, RefusesUnknownWordsBeforeAnyWarning) {
  const GslidesElement box = element("tb", "text_box", {0, 0, 10, 10});
  const struct {
    const char* op;
    const char* error;
  } cases[] = {
      {R"({"vertical_align":"Middle","wrap":true})", "vertical_align \"Middle\" must be top, middle or bottom."},
      {R"({"autofit":"grow","wrap":true})",
       "autofit \"grow\" must be shrink (text shrinks to fit), resize (the box grows) or none."},
  };
  for (const auto& c : cases) {
    std::vector<Json> requests;
    std::vector<std::string> warnings;
    EXPECT_EQ(gslides_shape_properties_request(box, op_json(c.op), requests, warnings).error(), c.error);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(GslidesCompileShapeProperties, ParagraphAlignmentNames) {
  EXPECT_EQ(gslides_paragraph_alignment("left").value(), "START");
  EXPECT_EQ(gslides_paragraph_alignment("center").value(), "CENTER");
  EXPECT_EQ(gslides_paragraph_alignment("right").value(), "END");
  EXPECT_EQ(gslides_paragraph_alignment("justify").value(), "JUSTIFIED");
  EXPECT_EQ(gslides_paragraph_alignment("Left").error(), "align \"Left\" must be left, center, right or justify.");
}

// A null pointer stands for a key the op did not have, which is different from a key that holds a
// JSON value.
std::optional<Json> value_of(const char* text) {
  if (!text) return std::nullopt;
  return op_json(text);
}

// Channels are divided by 255 and rounded to three places: 1B is 27, giving 0.106, 7A is 122,
// giving 0.478, and 6E is 110, giving 0.431. A fill of "none" sends only the NOT_RENDERED state,
// without a colour. A hidden outline still sends its weight. Lines use a different request with
// its own mask names and no state.
TEST(GslidesCompileFill, BuildsTheUpdateRequest) {
  const GslidesElement shape = element("s", "shape", {0, 0, 10, 10});
  const GslidesElement line = element("l", "line", {0, 0, 10, 10});
  const struct {
    const GslidesElement* element;
    const char* fill;
    const char* line;
    const char* request;
  } cases[] = {
      {&shape, R"("#1B7A6E")", nullptr,
       R"({"updateShapeProperties":{"fields":"shapeBackgroundFill.propertyState,shapeBackgroundFill.solidFill.color",)"
       R"("objectId":"s","shapeProperties":{"shapeBackgroundFill":{"propertyState":"RENDERED","solidFill":)"
       R"({"color":{"rgbColor":{"blue":0.431,"green":0.478,"red":0.106}}}}}}})"},
      {&shape, R"("none")", R"({"color":"#000000","width":2})",
       R"({"updateShapeProperties":{"fields":"shapeBackgroundFill.propertyState,outline.propertyState,)"
       R"(outline.outlineFill.solidFill.color,outline.weight","objectId":"s","shapeProperties":{"outline":)"
       R"({"outlineFill":{"solidFill":{"color":{"rgbColor":{"blue":0.0,"green":0.0,"red":0.0}}}},)"
       R"("propertyState":"RENDERED","weight":{"magnitude":2.0,"unit":"PT"}},)"
       R"("shapeBackgroundFill":{"propertyState":"NOT_RENDERED"}}}})"},
      {&shape, nullptr, R"({"color":"none","width":1})",
       R"({"updateShapeProperties":{"fields":"outline.propertyState,outline.weight","objectId":"s",)"
       R"("shapeProperties":{"outline":{"propertyState":"NOT_RENDERED","weight":{"magnitude":1.0,"unit":"PT"}}}}})"},
      {&line, nullptr, R"("#FF0000")",
       R"({"updateLineProperties":{"fields":"lineFill.solidFill.color","lineProperties":{"lineFill":)"
       R"({"solidFill":{"color":{"rgbColor":{"blue":0.0,"green":0.0,"red":1.0}}}}},"objectId":"l"}})"},
      {&line, nullptr, R"({"width":1.5})",
       R"({"updateLineProperties":{"fields":"weight","lineProperties":{"weight":{"magnitude":1.5,"unit":"PT"}},)"
       R"("objectId":"l"}})"},
  };
  for (const auto& c : cases) {
    const auto requests = gslides_fill_outline_requests(*c.element, value_of(c.fill), value_of(c.line));
    ASSERT_TRUE(requests) << requests.error();
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_EQ(base::json::write(requests->at(0)), c.request);
  }
}

TEST(GslidesCompileFill, SendsNothingWhenNothingWouldChange) {
  // An update with an empty fields mask would be refused, and the whole batch with it.
  const GslidesElement shape = element("s", "shape", {0, 0, 10, 10});
  const GslidesElement line = element("l", "line", {0, 0, 10, 10});
  // In both calls a line value is present but has neither color nor width, so the mask would have
  // no entries.
  EXPECT_TRUE(gslides_fill_outline_requests(shape, std::nullopt, op_json("{}")).value().empty());
  EXPECT_TRUE(gslides_fill_outline_requests(line, std::nullopt, op_json(R"({"style":"dash"})")).value().empty());
}

// The form of a value is checked before the element's kind, so the picture with a bad width gets
// the width message. A value of the wrong type is reported by its key, while a string with the
// wrong number of digits is quoted back, like the five digits in the last case.
TEST(GslidesCompileFill, RefusesWhatCannotBeFilled) {
  const GslidesElement shape = element("s", "shape", {0, 0, 10, 10});
  const GslidesElement line = element("l", "line", {0, 0, 10, 10});
  const GslidesElement picture = element("p", "picture", {0, 0, 10, 10}, "Photo");
  const struct {
    const GslidesElement* element;
    const char* fill;
    const char* line;
    const char* error;
  } cases[] = {
      {&picture, nullptr, R"({"width":"2pt"})", "line.width must be points"},  // before the kind
      {&line, R"("#FFFFFF")", nullptr, "a line has no fill; set line instead."},
      {&line, nullptr, R"({"color":"none"})", "a line cannot be hidden; delete it instead."},
      {&picture, R"("#FFFFFF")", nullptr,
       "\"Photo\" is a picture; only shapes, text boxes and lines have a fill in Google Slides."},
      {&shape, "42", nullptr, "fill must be a hex color like \"#1B7A6E\" or \"none\"."},
      {&shape, nullptr, "[1]", "line must be a hex color like \"#1B7A6E\" or \"none\"."},
      {&line, nullptr, R"({"color":5})", "line.color must be a hex color like \"#1B7A6E\" or \"none\"."},
      {&shape, R"("#1B7A6")", nullptr, "color \"#1B7A6\" must be a hex color like #1B7A6E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gslides_fill_outline_requests(*c.element, value_of(c.fill), value_of(c.line)).error(), c.error);
  }
}

TEST(GslidesCompileFill, ColourTextsNormalise) {
  const std::string expected = R"({"rgbColor":{"blue":0.431,"green":0.478,"red":0.106}})";
  // Surrounding spaces and repeated leading # signs are dropped, and hex digits count the same in
  // either case.
  for (const char* text : {"1b7a6e", "##1B7A6E", "  #1b7a6e  "}) {
    EXPECT_EQ(base::json::write(gslides_rgb_color(text).value()), expected) << text;
  }
  // In the short form each digit is doubled, so #FFF means #FFFFFF.
  EXPECT_EQ(base::json::write(gslides_rgb_color("#FFF").value()),
            R"({"rgbColor":{"blue":1.0,"green":1.0,"red":1.0}})");
}

}  // namespace
}  // namespace pelnor::google::deck
