// Golden files of laid-out bodies: a readable print of lines, runs, glyph positions,
// decorations and caret stops, so that a change in layout shows as a diff. Set
// PELNOR_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "slide-editor/fonts/text/tests/text_fixtures.h"

namespace quarvelin::fonts {
namespace {

using testing::box_options;
using testing::Deck;
using testing::lay_out;
using testing::no_insets;
using testing::paragraph_of;
using testing::shape_with;
using testing::sized;
using testing::text_run;

// Numbers are cut to three decimals, so a rounding difference in the last bits rarely reaches the
// stored text.
std::string num(double v) {
  if (v == 0) v = 0;  // no "-0.000"
  return fmt::format("{:.3f}", v);
}

// The print is the stored format: changing a label, the order of sections or the decimals here
// alters the golden files just as a change of layout does, and they must then be rewritten.
std::string print_layout(const TextLayout& layout) {
  std::string out;
  out += fmt::format("content {} {} {} {}  height {}  rotation {}  overflow {}\n", num(layout.content_left),
                     num(layout.content_top), num(layout.content_right), num(layout.content_bottom),
                     num(layout.text_height), num(layout.rotation), layout.overflow);
  for (std::size_t p = 0; p < layout.paragraph_lines.size(); ++p) {
    std::string stops;
    // One mark per caret entry, the end of the paragraph included: a bar where the caret may stop,
    // a dot inside a grapheme cluster. A letter, its combining mark and another letter print as
    // "|.||".
    for (auto b : layout.caret_stops[p]) stops += b ? '|' : '.';
    out += fmt::format("paragraph {}: lines {}+{} stops {}\n", p, layout.paragraph_lines[p].first,
                       layout.paragraph_lines[p].second, stops);
  }
  for (const TextLine& line : layout.lines) {
    out += fmt::format("line p{} [{}, {}) col {} top {} base {} bottom {} x {}..{} indent {}{}\n", line.paragraph,
                       line.start, line.end, line.column, num(line.top), num(line.baseline), num(line.bottom),
                       num(line.left), num(line.right), num(line.indent), line.rtl ? " rtl" : "");
    std::string carets, levels;
    for (double x : line.caret_x) carets += " " + num(x);
    // to_string turns the level into digits; appending the byte itself would put a control
    // character into the file.
    for (auto l : line.levels) levels += std::to_string(l);
    out += fmt::format("  carets{}  levels {}\n", carets, levels);
  }
  for (const GlyphRun& run : layout.runs) {
    out += fmt::format("run p{} chars [{}, {}) {} {} size {} color {:08x}{}\n", run.paragraph, run.first_char,
                       run.end_char, run.face->family, run.face->style, num(run.size), run.color,
                       run.upright ? " upright" : "");
    std::string glyphs;
    // Glyph ids are those of the font file, so replacing a test font can change the stored text
    // even where positions stay the same.
    for (const auto& g : run.glyphs) glyphs += fmt::format(" {}@{},{}", g.glyph_id, num(g.x), num(g.y));
    out += fmt::format("  glyphs{}\n", glyphs);
  }
  // These bullets belong to empty paragraphs and are kept apart from the ordinary runs; only their
  // paragraph and glyph count are printed, so a shift in their position does not show here.
  for (const GlyphRun& run : layout.empty_paragraph_runs) {
    out += fmt::format("empty-paragraph run p{} glyphs {}\n", run.paragraph, run.glyphs.size());
  }
  for (const TextDecoration& d : layout.decorations) {
    out += fmt::format("decoration kind {} dash {} {} {} {} {} color {:08x}{}\n", d.kind, d.dash, num(d.x0),
                       num(d.y0), num(d.x1), num(d.y1), d.color, d.behind_text ? " behind" : "");
  }
  return out;
}

// The name is also the stem of the golden file, so it must be unique among the bodies and valid as
// a file name.
struct Body {
  const char* name;
  model::Shape shape;
  TextLayoutOptions options;
};

std::vector<Body> bodies() {
  std::vector<Body> out;
  const auto add = [&](const char* name, model::Shape shape, TextLayoutOptions options) {
    out.push_back({name, std::move(shape), std::move(options)});
  };
  // The three helpers below take a function that edits a default value in place: plain paragraph
  // properties, a body without insets, or a 10 pt run.
  const auto props = [](auto set) {
    model::ParagraphProps p;
    set(p);
    return p;
  };
  const auto body = [](auto set) {
    model::BodyProps b = no_insets();
    set(b);
    return b;
  };
  const auto run = [](auto set) {
    model::RunProps r = sized(10);
    set(r);
    return r;
  };
  // At 5 pt a character a 60 pt line holds 12, so the text breaks after "office" (11 characters)
  // and after "flows" (10).
  add("wrapped_words", shape_with({paragraph_of({text_run("Fine office work flows in lines", sized(10))})}, no_insets()),
      box_options(0, 0, 60, 100));
  add("bullets_and_numbers",
      shape_with({paragraph_of({text_run("Point", sized(10))}, props([](auto& p) {
                   p.bullet = model::bullet::Character{"\u2022"};
                   p.margin_left = 15;
                   p.indent = -15;
                 })),
                  paragraph_of({text_run("First", sized(10))}, props([](auto& p) {
                                 // Both numbered paragraphs carry the same bullet value; the
                                 // second label becomes II. because the counter runs on from the
                                 // paragraph before.
                                 p.bullet = model::bullet::AutoNumber{"romanUcPeriod", 1};
                                 p.margin_left = 20;
                                 p.indent = -20;
                               })),
                  paragraph_of({text_run("Second", sized(10))}, props([](auto& p) {
                                 p.bullet = model::bullet::AutoNumber{"romanUcPeriod", 1};
                                 p.margin_left = 20;
                                 p.indent = -20;
                               }))},
                 no_insets()),
      box_options(0, 0, 100, 100));
  add("tab_stops", shape_with({paragraph_of({text_run("A\tB\t1.5\tC", sized(10))}, props([](auto& p) {
                                // The B is centred on 40 (37.5 to 42.5), the point of 1.5 starts
                                // at 80 so its 1 starts at 75, and the C ends at 150.
                                p.tab_stops = std::vector<model::TabStop>{{"ctr", 40}, {"dec", 80}, {"r", 150}};
                              }))},
                              no_insets()),
      box_options(0, 0, 200, 100));
  // Eight characters take 40 of the 52 pt and a third space with DD would need 55. The 12 pt left
  // over go to the two spaces, 6 each, and the last line stays at 40.
  add("justified", shape_with({paragraph_of({text_run("AA BB CC DD EE FF", sized(10))}, props([](auto& p) {
                                p.alignment = model::TextAlign::kJustified;
                              }))},
                              no_insets()),
      box_options(0, 0, 52, 100));
  // The 17 characters are 85 pt wide, so the centred line starts at 17.5, and each run brings its
  // own kind of decoration.
  add("centred_decorated",
      shape_with({paragraph_of({text_run("Under ", run([](auto& r) { r.underline = "dbl"; })),
                                text_run("struck", run([](auto& r) { r.strike = model::TextStrike::kDouble; })),
                                text_run(" wave", run([](auto& r) { r.underline = "wavyHeavy"; }))},
                               props([](auto& p) { p.alignment = model::TextAlign::kCenter; }))},
                 no_insets()),
      box_options(0, 0, 120, 100));
  add("hebrew_right_to_left",
      shape_with({paragraph_of({text_run("\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD",
                                         run([](auto& r) {
                                           r.complex_script = "Noto Sans Hebrew";
                                           r.language = "he-IL";
                                         }))},
                               props([](auto& p) {
                                 p.rtl = true;
                                 p.alignment = model::TextAlign::kRight;
                               }))},
                 no_insets()),
      box_options(0, 0, 150, 100));
  add("arabic_kashida",
      shape_with({paragraph_of({text_run("\u0628\u0628\u0628 \u0633\u0644\u0627\u0645 \u0628\u0628\u0628 \u0633\u0644\u0627\u0645",
                                         run([](auto& r) {
                                           r.complex_script = "Noto Naskh Arabic";
                                           r.language = "ar";
                                         }))},
                               props([](auto& p) {
                                 p.rtl = true;
                                 // Arabic is needed here: on Latin text this alignment merely
                                 // spreads the spaces, as the geometry tests show.
                                 p.alignment = model::TextAlign::kJustifiedLow;
                               }))},
                 no_insets()),
      box_options(0, 0, 60, 100));
  add("two_columns", shape_with({paragraph_of({text_run("One two three four five six", sized(10))})},
                                body([](auto& b) {
                                  // Each column is (84 - 4) / 2 = 40 pt wide, eight characters,
                                  // and the 24 pt box holds two lines of 12 pt before the text
                                  // moves to the next column.
                                  b.column_count = 2;
                                  b.column_spacing = 4;
                                })),
      box_options(0, 0, 84, 24));
  add("east_asian_vertical", shape_with({paragraph_of({text_run("\u4E00\u4E01 ab", sized(10))})},
                                        body([](auto& b) { b.vert = model::TextVert::kEastAsianVertical; })),
      box_options(0, 0, 100, 40));
  // A stored scale of 100 % still lets the body shrink. At 10 pt the 41 characters need several 12
  // pt lines and the box has room for one, so the print records the size that the search settles
  // on.
  add("autofit_shrunk", shape_with({paragraph_of({text_run("Shrink this body until it fits in the box", sized(10))})},
                                   body([](auto& b) { b.autofit = model::Autofit::normal(1.0, 0); })),
      box_options(0, 0, 50, 20));
  // The raised 2 is drawn at 6.6 pt and 3 pt above the baseline; the small capitals split " Small"
  // into a part at 10 pt and a part at 8 pt.
  add("superscript_small_caps",
      shape_with({paragraph_of({text_run("E=mc", sized(10)), text_run("2", run([](auto& r) { r.baseline = 0.3; })),
                                text_run(" Small", run([](auto& r) { r.caps = model::TextCaps::kSmall; }))})},
                 no_insets()),
      box_options(0, 0, 200, 100));
  add("mixed_direction", shape_with({paragraph_of({text_run("ab \u05D0\u05D1 cd", run([](auto& r) {
                                      r.complex_script = "Noto Sans Hebrew";
                                    }))})},
                                    no_insets()),
      box_options(0, 0, 200, 100));
  {
    model::Paragraph empty;
    empty.props.bullet = model::bullet::Character{"\u2022"};
    // An empty paragraph has no run to take a size from, so its end properties give it.
    empty.end_run_props = sized(10);
    TextLayoutOptions prompt = box_options(0, 0, 100, 100);
    // The override is what puts the bullets of empty paragraphs among the ordinary runs; without
    // it they would be listed as empty-paragraph runs.
    prompt.color_override = model::rgba(0x59, 0x59, 0x59);
    add("empty_bulleted_prompt", shape_with({empty, empty}, body([](auto& b) {
                                              b.anchor = model::TextAnchor::kCenter;
                                              b.space_first_last_para = true;
                                            })),
        prompt);
  }
  return out;
}

TEST(GoldenLayouts, BodiesPrintAsStored) {
  Deck deck;
  // The variable only has to exist: an empty value or 0 also switches to rewriting.
  const bool update = std::getenv("PELNOR_UPDATE_GOLDEN") != nullptr;
  for (const Body& b : bodies()) {
    const std::string printed = print_layout(lay_out(deck, b.shape, b.options));
    const std::filesystem::path path = std::filesystem::path(TEXT_GOLDEN_DIR) / (std::string(b.name) + ".txt");
    if (update) {
      // The temporary stream is flushed and closed at the end of this statement. Binary mode, here
      // and when reading, keeps line ends unchanged on every platform.
      std::ofstream(path, std::ios::binary) << printed;
      // Nothing is compared while rewriting, so the test then passes whatever the layout gives;
      // the diff of the files has to be read.
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing file ends the whole test, whereas a mismatch below is recorded and the loop goes
    // on, so one run can list several changed bodies.
    ASSERT_TRUE(in.good()) << path << " is missing: run with PELNOR_UPDATE_GOLDEN=1";
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(printed, stored.str()) << b.name;
  }
}

}  // namespace
}  // namespace quarvelin::fonts
