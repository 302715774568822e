// Fuzz target of the DrawingML property readers: any bytes that parse as XML
// have each element handed to the reader of its name (colours, fills,
// outlines, effects, frames, text bodies, paragraphs, runs, hyperlinks, list
// styles), with contexts that hold a picture part, an external link and a slide.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_list_style.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_paragraph.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/xml_query.h"

namespace fuzz_pptx_dml {

using namespace quarvelin::pptx;

// Parses the input as XML, then goes down the tree from the root and offers each visited element
// to all readers whose name test it passes. The tests are separate ifs, not a chain: a colour read
// is tried on every element, and a name can match more than one line. One ReadContext serves the
// whole walk, so what a reader changes in it is there for the next one, and document order
// matters. Results are dropped, so this code checks no values.
void read_one(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  const std::string_view n = pptx_xml_local_name(e);
  dml_read_color(e);
  if (dml_is_fill_name(n)) dml_read_fill_choice(ctx, part, e);
  if (n == "spPr" || n == "grpSpPr" || n == "bgPr") dml_read_fill_in(ctx, part, e);
  if (n == "gradFill") dml_read_gradient_fill(e);
  if (n == "blipFill") dml_read_blip_fill(ctx, part, e);
  if (n == "blip" || n == "snd" || n == "imgLayer") dml_resolve_blip_media(ctx, part, e);
  if (n == "ln") dml_read_line(ctx, part, e);
  if (n == "headEnd" || n == "tailEnd") dml_read_line_end(e);
  if (n == "custDash") dml_read_custom_dash(e);
  if (n == "outerShdw" || n == "innerShdw" || n == "prstShdw") dml_read_shadow(e, n == "innerShdw");
  if (n == "effectLst") dml_read_effects(e);
  if (n == "xfrm") dml_read_xfrm(e);
  if (n == "txBody") dml_read_text_body(ctx, part, e);
  if (n == "bodyPr") dml_read_body_props(e);
  if (n == "p") dml_read_paragraph(ctx, part, e);
  if (n == "pPr" || dml_list_level_number(n)) dml_read_paragraph_props(ctx, part, e);
  if (n == "tabLst") dml_read_tab_stops(e);
  if (n == "rPr" || n == "defRPr" || n == "endParaRPr") dml_read_run_props(ctx, part, e);
  if (n.starts_with("hlink")) dml_read_hyperlink(ctx, part, e);
  if (n.ends_with("Style") || n == "lstStyle") dml_read_list_style(ctx, part, e);
  if (n.starts_with("artistic")) dml_artistic_effect_name(e);
}

void walk(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e, unsigned depth) {
  read_one(ctx, part, e);
  // The root has depth 0, so an element at depth 256 is still read but its children are not. This
  // bounds the recursion on deeply nested input.
  if (depth >= 256) return;
  for (const PptxXmlNode& node : e.children) {
    if (const PptxXmlElement* c = node.element()) walk(ctx, part, *c, depth + 1);
  }
}

// Built on the first call and kept for the life of the process, so the pointer put in each run's
// ReadContext stays valid.
const OpcPackage& package() {
  static const OpcPackage p = [] {
    OpcPackage m;
    // The name must equal the resolved target of rId1, or the picture relationship would lead to
    // no part.
    m.add("ppt/media/image1.png", {0x89, 'P', 'N', 'G'});
    return m;
  }();
  return p;
}

}  // namespace fuzz_pptx_dml

FUZZ_TARGET(pptx_dml) {
  using namespace fuzz_pptx_dml;
  auto root = pptx_xml_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  ReadContext ctx;
  ctx.package = &package();
  ctx.slide_ids = SlideIds::of({{"ppt/slides/slide2.xml", 2}});
  ctx.custom_show_names["1"] = "show";
  // The context is new for each input, so each one starts with the full budget.
  ctx.cut_run_budget = 10'000;
  // Each row holds the target as written and then resolved: ../media/image1.png seen from
  // ppt/slides gives ppt/media/image1.png. The external row, marked true, repeats its target
  // unchanged.
  PartContext part("ppt/slides/slide1.xml",
                   {{"rId1", "image", "", "../media/image1.png", "ppt/media/image1.png", false},
                    {"rId2", "hyperlink", "", "file:///etc/passwd", "file:///etc/passwd", true},
                    {"rId3", "slide", "", "slide2.xml", "ppt/slides/slide2.xml", false}});
  part_context_collect_ns(*root, part);
  walk(ctx, part, *root, 0);
  return 0;
}
