#pragma once
// Paragraph line breaking and line placement: automatic-number counters, break opportunities
// with their tailoring, filling lines with tabs, then heights, spacing, alignment,
// justification, visual order, character boxes and bullets; and, once the body has moved the
// lines to their final place, the glyph runs and decorations.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "slide-editor/fonts/text/shaping.h"
#include "slide-editor/fonts/text/types.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/shape.h"
#include "slide-editor/model/text.h"

namespace quarvelin::fonts {

// The number each paragraph passes to run shaping (only number schemes have one).
std::vector<std::optional<std::uint32_t>> number_paragraphs(const model::ColorContext& context,
                                                            const model::Shape& shape,
                                                            std::span<const model::Paragraph> paragraphs);

// Where one line breaks: [start, end) shown, `next` where the following line begins.
struct LineBreak {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// The values a paragraph fixes before its lines are built.
struct ParagraphMetrics {
  double margin_left = 0;   // marL'
  double margin_right = 0;  // marR'
  double bullet_start = 0;
  double bullet_width = 0;
  double first_line_start = 0;
  double tab_unit = 72;
  struct Tab {
    double position = 0;
    std::uint8_t kind = 0;  // 0 left, 1 center, 2 right, 3 decimal
  };
  std::vector<Tab> tabs;
};
ParagraphMetrics paragraph_metrics(const ShapedParagraph& paragraph, const SimpleShape& bullet);
// Advance of the tab at character `index` whose position (line start + x in the line) is `at`.
double tab_advance(const ShapedParagraph& paragraph, const ParagraphMetrics& metrics, std::size_t index, double at);
// Break opportunities before each character (0..n): usable after tailoring, 1 or 0.
std::vector<std::uint8_t> usable_breaks(const ShapedParagraph& paragraph);
std::vector<LineBreak> break_lines(const ShapedParagraph& paragraph, const ParagraphMetrics& metrics,
                                   double column_width, bool wrap);

// One placed line with what glyph runs need besides the record.
struct LaidLine {
  TextLine line;
  std::vector<double> advances;  // per character from start to end
  std::vector<double> kashida;
  std::vector<std::size_t> visual;  // character indexes, left to right
  double tail = 0;
  bool has_bullet = false;
  double bullet_x = 0;
  double dx = 0;  // horizontal shift the body applied to the line
};

struct LaidParagraph {
  ShapedParagraph shaped;
  SimpleShape bullet;
  std::vector<LaidLine> lines;
};

// Running state of line placement across the paragraphs of one body.
struct PlacementState {
  double y = 0;
  double pending = 0;
  double last_tail = 0;
  bool first_paragraph = true;
  bool space_first_last = false;
};

// Breaks and places one paragraph at y relative to the text top, x relative to the column.
LaidParagraph layout_paragraph(ShapedParagraph shaped, std::uint64_t paragraph_index, double column_width, bool wrap,
                               double reduction, PlacementState& state);
double placement_text_height(const PlacementState& state);

// Moves a placed line: x by dx, y by dy.
void shift_line(LaidLine& line, double dx, double dy);

// Glyph runs and decorations of a line in its final place.
void build_line_runs(const LaidParagraph& paragraph, const LaidLine& line, const TextLayoutOptions& options,
                     TextLayout& out);

}  // namespace quarvelin::fonts
