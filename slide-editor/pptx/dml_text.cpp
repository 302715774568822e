/*
 * Builds a text body: body properties, list style, then paragraphs with their runs in document
 * order. Elements are matched by local name, so namespace prefixes do not matter. Text containing
 * line separators is split into several runs, each carrying a copy of the run properties, and a
 * budget in the read context limits that copying. The budget is shared by everything read with
 * that context and is not refilled here, so earlier text can use up what later text would need.
 */
#include "slide-editor/pptx/dml_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "base/num.h"
#include "slide-editor/geom/warp/text_warp_presets.h"
#include "slide-editor/pptx/dml_list_style.h"
#include "slide-editor/pptx/dml_paragraph.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/dml_units.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr size_t kMaxWarpGuides = 16;
constexpr double kMaxWarpValue = 1e9;
constexpr unsigned kMaxCountDepth = 256;

// "adj" is index 0; "adj1" .. "adj8" (one '+' and leading zeros allowed) are 0..7.
std::optional<size_t> warp_guide_index(std::string_view name) {
  if (!name.starts_with("adj")) return std::nullopt;
  const std::string_view digits = name.substr(3);
  if (digits.empty()) return 0;
  const auto value = xml_name_number(digits, 8);
  // Turning adj0 away keeps the subtraction from passing below index 0.
  if (!value || *value < 1) return std::nullopt;
  return *value - 1;
}

// "val <number>" with a finite number, clamped.
std::optional<double> warp_guide_value(std::string_view formula) {
  formula = xml_trim(formula);
  if (!formula.starts_with("val")) return std::nullopt;
  const auto v = base::parse_decimal_f64(xml_trim(formula.substr(3)));
  // Infinity and NaN are refused before the clamp, which would otherwise turn an infinity into a
  // plausible limit value.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return base::clamp_f64(*v, -kMaxWarpValue, kMaxWarpValue);
}

// Starts by clearing the adjustments, so a second prstTxWarp does not inherit values from the
// first. textNoShape means no warp and also removes the preset. Adjustments stay empty unless at
// least one guide is readable.
void read_warp(const PptxXmlElement& e, model::BodyProps& out) {
  const auto prst = pptx_xml_attr(e, "prst");
  out.warp_adjust.clear();
  if (!prst || prst->empty() || *prst == "textNoShape") {
    out.warp_preset.reset();
    return;
  }
  out.warp_preset = std::string(*prst);
  const PptxXmlElement* av_lst = pptx_xml_child(e, "avLst");
  if (!av_lst) return;
  const std::span<const double> defaults = geom::text_warp_lookup(*prst);
  size_t guides = 0;
  for (const PptxXmlNode& node : av_lst->children) {
    const PptxXmlElement* gd = node.element();
    if (!gd || !pptx_xml_is_named(*gd, "gd")) continue;
    // Counts every gd, unreadable ones included, so the limit bounds the work and not just the
    // results. The seventeenth ends the loop.
    if (guides++ == kMaxWarpGuides) break;
    const auto index = warp_guide_index(pptx_xml_attr(*gd, "name").value_or(""));
    if (!index) continue;
    const auto value = warp_guide_value(pptx_xml_attr(*gd, "fmla").value_or(""));
    if (!value) continue;
    // Values are stored by position, so gaps below the index are filled with the preset's
    // defaults, or 0 where it has none. If only adj3 is given, slots 0 and 1 receive defaults and
    // slot 2 the stated value. Indexes end at 7, so the list holds at most eight entries. A
    // repeated name overwrites its slot.
    while (out.warp_adjust.size() <= *index) {
      const size_t at = out.warp_adjust.size();
      out.warp_adjust.push_back(at < defaults.size() ? defaults[at] : 0.0);
    }
    out.warp_adjust[*index] = *value;
  }
}

// Counts the element itself plus its descendants and serves as a measure of how costly a copy of
// run properties is. Elements at the depth limit are counted but not entered, which bounds the
// recursion.
uint64_t count_elements(const PptxXmlElement& e, unsigned depth) {
  uint64_t n = 1;
  if (depth >= kMaxCountDepth) return n;
  for (const PptxXmlNode& node : e.children) {
    if (const PptxXmlElement* c = node.element()) n += count_elements(*c, depth + 1);
  }
  return n;
}

std::string first_child_text(const PptxXmlElement& e, std::string_view name) {
  std::string text;
  if (const PptxXmlElement* t = pptx_xml_child(e, name)) pptx_xml_collect_text(*t, text);
  return text;
}

model::RunProps first_run_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  const PptxXmlElement* rpr = pptx_xml_child(e, "rPr");
  return rpr ? dml_read_run_props(ctx, part, *rpr) : model::RunProps{};
}

bool is_line_break(char c) { return c == '\n' || c == '\v'; }

// Text and line-break runs of one r. Every run after the first is charged
// `cost` from the read's budget; when it cannot be paid, the text that is
// left (separators included) stays in one text run.
void append_text_run(ReadContext& ctx, const PartContext& part, const PptxXmlElement& r,
                     std::vector<model::TextRun>& runs) {
  const std::string text = first_child_text(r, "t");
  if (text.empty()) return;
  const PptxXmlElement* rpr = pptx_xml_child(r, "rPr");
  model::RunProps props = rpr ? dml_read_run_props(ctx, part, *rpr) : model::RunProps{};
  // Each extra run copies props, so the price grows with the size of rPr: an rPr with three
  // descendants costs 1 + 4 = 5, no rPr costs 1.
  const uint64_t cost = 1 + (rpr ? count_elements(*rpr, 0) : 0);

  bool first = true;
  // May the next run be appended? The first is free.
  auto pay = [&]() {
    // The first run is free, so nonempty text yields at least one run even with an empty budget.
    if (first) {
      first = false;
      return true;
    }
    if (ctx.cut_run_budget < cost) return false;
    ctx.cut_run_budget -= cost;
    return true;
  };
  auto push = [&](model::TextRunKind kind, std::string s) {
    runs.push_back(model::TextRun{props, std::move(kind), std::move(s)});
  };

  const std::string_view all(text);
  size_t start = 0;  // beginning of the current piece
  bool after_break = false;
  // Each turn handles one piece and, from the second turn on, the break before it. "a\nb" gives
  // Text "a" for free, then a LineBreak and Text "b", each paid. Empty pieces add no Text, so "\n"
  // alone gives a single LineBreak, and two separators in a row give two breaks.
  while (true) {
    size_t end = start;
    while (end < all.size() && !is_line_break(all[end])) ++end;
    if (after_break) {
      if (!pay()) {
        // The break was not emitted, so the rest starts one character earlier, at the separator
        // itself. Starting at start would lose it.
        push(model::run::Text{}, std::string(all.substr(start - 1)));
        return;
      }
      push(model::run::LineBreak{}, std::string());
    }
    if (end > start) {
      if (!pay()) {
        // Here the preceding break already has its own run, so the rest begins after that
        // separator; later ones stay inside the text.
        push(model::run::Text{}, std::string(all.substr(start)));
        return;
      }
      push(model::run::Text{}, std::string(all.substr(start, end - start)));
    }
    if (end == all.size()) return;
    start = end + 1;
    after_break = true;
  }
}

// Keeps the math twice: as XML for the equation, and as plain text joined from the t elements.
// Only the children of m are written, not m itself, and each one is given the part's declarations,
// because prefixes declared further out would otherwise be undefined in the stored fragment.
model::TextRun math_run(const PartContext& part, const PptxXmlElement& m) {
  std::vector<const PptxXmlElement*> ts;
  pptx_xml_find_all(m, "t", 0, ts);
  std::string text;
  for (const PptxXmlElement* t : ts) pptx_xml_collect_text(*t, text);
  std::string xml;
  const std::vector<NsDecl> scope = part_context_full_scope(part);
  for (const PptxXmlNode& node : m.children) {
    if (const PptxXmlElement* c = node.element()) xml += pptx_xml_subtree_to_string(*c, scope);
  }
  return model::TextRun{model::RunProps{}, model::run::Equation{std::move(xml)}, std::move(text)};
}

}  // namespace

std::string pptx_xml_element_to_string(const PartContext& part, const PptxXmlElement& e) {
  return pptx_xml_subtree_to_string(e, part_context_full_scope(part));
}

model::BodyProps dml_read_body_props(const PptxXmlElement& e) {
  model::BodyProps out;
  out.left_inset = dml_length_opt(e, "lIns");
  out.top_inset = dml_length_opt(e, "tIns");
  out.right_inset = dml_length_opt(e, "rIns");
  out.bottom_inset = dml_length_opt(e, "bIns");
  if (const auto v = pptx_xml_attr(e, "anchor")) {
    using A = model::TextAnchor;
    // An unknown anchor leaves the field unset, while an unknown wrap below becomes kSquare.
    if (*v == "t") out.anchor = A::kTop;
    else if (*v == "ctr") out.anchor = A::kCenter;
    else if (*v == "b") out.anchor = A::kBottom;
    else if (*v == "just") out.anchor = A::kJustified;
    else if (*v == "dist") out.anchor = A::kDistributed;
  }
  out.anchor_center = pptx_xml_attr_opt_bool(e, "anchorCtr");
  if (const auto v = pptx_xml_attr(e, "wrap")) {
    out.wrap = *v == "none" ? model::TextWrap::kNone : model::TextWrap::kSquare;
  }
  if (const auto v = pptx_xml_attr(e, "vert")) out.vert = model::text_vert_parse(*v);
  // 60000ths of a degree: 5400000 gives 90. The angle is neither clamped nor reduced to one turn.
  if (const auto v = pptx_xml_attr_f64(e, "rot")) out.rotation = *v / 60000.0;
  if (const auto v = pptx_xml_attr_i64(e, "numCol")) out.column_count = static_cast<uint32_t>(std::clamp<int64_t>(*v, 1, 16));
  out.column_spacing = dml_length_opt(e, "spcCol");
  out.rtl_columns = pptx_xml_attr_opt_bool(e, "rtlCol");
  out.upright = pptx_xml_attr_opt_bool(e, "upright");
  out.space_first_last_para = pptx_xml_attr_opt_bool(e, "spcFirstLastPara");

  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "spAutoFit") {
      out.autofit = model::Autofit::shape();
    } else if (name == "noAutofit") {
      out.autofit = model::Autofit::none();
    } else if (name == "normAutofit") {
      std::optional<double> scale;
      // Without a readable fontScale the scale stays unset, whereas an absent lnSpcReduction
      // counts as 0. For example 62500 gives 0.625 and a reduction of 20000 gives 0.2. The lower
      // bound of 0.01 keeps text from being scaled to nothing.
      if (const auto v = pptx_xml_attr_f64(*c, "fontScale")) scale = base::clamp_f64(*v / 100000.0, 0.01, 1.0);
      const double reduction = base::clamp_f64(dml_fraction(*c, "lnSpcReduction", 0.0), 0.0, 1.0);
      out.autofit = model::Autofit::normal(scale, reduction);
    } else if (name == "prstTxWarp") {
      read_warp(*c, out);
    }
  }
  return out;
}

model::Paragraph dml_read_paragraph(ReadContext& ctx, const PartContext& part, const PptxXmlElement& p) {
  model::Paragraph out;
  for (const PptxXmlNode& node : p.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "pPr") {
      DmlParagraphProps read = dml_read_paragraph_props(ctx, part, *c);
      // An earlier defRPr stays when this pPr has none.
      if (!read.has_default_run_props) read.props.default_run_props = std::move(out.props.default_run_props);
      // Apart from the default run properties, a repeated pPr replaces everything read before,
      // including the level, which falls back to 0 when not stated.
      out.props = std::move(read.props);
      out.level = read.level.value_or(0);
    } else if (name == "r") {
      append_text_run(ctx, part, *c, out.runs);
    } else if (name == "br") {
      out.runs.push_back(model::TextRun{first_run_props(ctx, part, *c), model::run::LineBreak{}, std::string()});
    } else if (name == "fld") {
      // The field's text stays in one run: it is not cut at line separators and costs no budget.
      out.runs.push_back(model::TextRun{first_run_props(ctx, part, *c),
                                        model::run::Field{dml_text(*c, "type", "")}, first_child_text(*c, "t")});
    } else if (name == "m") {
      out.runs.push_back(math_run(part, *c));
    } else if (name == "endParaRPr") {
      out.end_run_props = dml_read_run_props(ctx, part, *c);
    }
  }
  return out;
}

model::TextBody dml_read_text_body(ReadContext& ctx, const PartContext& part, const PptxXmlElement& tx_body) {
  model::TextBody out;
  if (const PptxXmlElement* body_pr = pptx_xml_child(tx_body, "bodyPr")) out.body_props = dml_read_body_props(*body_pr);
  if (const PptxXmlElement* lst = pptx_xml_child(tx_body, "lstStyle")) out.list_style = dml_read_list_style(ctx, part, *lst);
  // Paragraph records are large; sized once, the list never moves them.
  size_t count = 0;
  // Must count by the same name test and limit as the loop below, or the reservation would not
  // match what is added.
  for (const PptxXmlNode& node : tx_body.children) {
    const PptxXmlElement* c = node.element();
    if (c && pptx_xml_is_named(*c, "p") && ++count == kMaxParagraphs) break;
  }
  out.paragraphs.reserve(count);
  for (const PptxXmlNode& node : tx_body.children) {
    const PptxXmlElement* c = node.element();
    if (!c || !pptx_xml_is_named(*c, "p")) continue;
    // Paragraphs beyond the limit are dropped; the body read so far is returned as usual.
    if (out.paragraphs.size() == kMaxParagraphs) break;
    out.paragraphs.push_back(dml_read_paragraph(ctx, part, *c));
  }
  return out;
}

}  // namespace quarvelin::pptx
