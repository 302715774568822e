// DrawingML property readers: time per shape of a generated slide of 5,000
// shapes (spPr and a 3-paragraph txBody each), and a part of N blips over N
// relationships, which must grow linearly with N (relationship ids and media
// go through indexes, never a scan per element).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/xml_query.h"

namespace pptx_dml_read_bench {
namespace {

using namespace quarvelin::pptx;

// Shapes differ only in id, name, vertical offset and text. The offset is the index with two zeros
// appended, so shape 12 gets y="1200". Each carries a transform, gradient, dashed line, shadow and
// text body, so every reader called in the benchmark has something to read.
std::string slide_of_shapes(int shapes) {
  std::string s = R"(<p:sld xmlns:p="urn:p" xmlns:a="urn:a" xmlns:r="urn:r"><p:cSld><p:spTree>)";
  for (int i = 0; i < shapes; ++i) {
    const std::string n = std::to_string(i);
    s += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + n + R"(" name="Shape )" + n + R"("/></p:nvSpPr><p:spPr>)"
         R"(<a:xfrm rot="600000"><a:off x="12700" y=")" + n + R"(00"/><a:ext cx="1270000" cy="635000"/></a:xfrm>)"
         R"(<a:prstGeom prst="roundRect"><a:avLst/></a:prstGeom>)"
         R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:gs>)"
         R"(<a:gs pos="100000"><a:srgbClr val="FFFFFF"/></a:gs></a:gsLst><a:lin ang="5400000"/></a:gradFill>)"
         R"(<a:ln w="12700"><a:solidFill><a:srgbClr val="1F3864"/></a:solidFill><a:prstDash val="dash"/></a:ln>)"
         R"(<a:effectLst><a:outerShdw blurRad="40000" dist="23000" dir="5400000"><a:srgbClr val="000000">)"
         R"(<a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst></p:spPr><p:txBody>)"
         R"(<a:bodyPr wrap="square" lIns="91440" anchor="ctr"><a:normAutofit fontScale="92500"/></a:bodyPr><a:lstStyle/>)";
    for (int p = 0; p < 3; ++p) {
      s += R"(<a:p><a:pPr marL="342900" indent="-342900"><a:buFont typeface="Arial"/><a:buChar char="-"/></a:pPr>)"
           R"(<a:r><a:rPr lang="en-US" sz="1800" b="1"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill>)"
           R"(<a:latin typeface="Calibri"/></a:rPr><a:t>Paragraph text of shape )" + n + R"(</a:t></a:r>)"
           R"(<a:endParaRPr lang="en-US" sz="1800"/></a:p>)";
    }
    s += "</p:txBody></p:sp>";
  }
  return s + "</p:spTree></p:cSld></p:sld>";
}

// Parses the slide once, outside the timing, then runs the property readers over every shape. tree
// points into root, so root has to stay alive for the whole loop.
void BM_SlideOfShapes(benchmark::State& state) {
  constexpr int kShapes = 5000;
  const auto root = pptx_xml_parse(slide_of_shapes(kShapes));
  const PptxXmlElement* tree = pptx_xml_child_path(*root, {"cSld", "spTree"});
  // The relationship list can be empty because the generated slide contains no r: references.
  const PartContext part("ppt/slides/slide1.xml", {});
  for (auto _ : state) {
    // Each iteration starts with a fresh context, so nothing gathered in an earlier pass can
    // shorten a later one.
    ReadContext ctx;
    size_t paragraphs = 0;
    for (const PptxXmlNode& node : tree->children) {
      const PptxXmlElement* sp = node.element();
      if (!sp) continue;
      // The child lookups are dereferenced without a check, here and below. That holds only while
      // slide_of_shapes() writes spPr, xfrm, ln, effectLst and txBody into every shape, so
      // removing one there means changing this loop too.
      const PptxXmlElement& sp_pr = *pptx_xml_child(*sp, "spPr");
      benchmark::DoNotOptimize(dml_read_xfrm(*pptx_xml_child(sp_pr, "xfrm")));
      // Gets the whole spPr and picks the fill out of its children, whereas the other readers are
      // handed their own element.
      benchmark::DoNotOptimize(dml_read_fill_in(ctx, part, sp_pr));
      benchmark::DoNotOptimize(dml_read_line(ctx, part, *pptx_xml_child(sp_pr, "ln")));
      benchmark::DoNotOptimize(dml_read_effects(*pptx_xml_child(sp_pr, "effectLst")));
      paragraphs += dml_read_text_body(ctx, part, *pptx_xml_child(*sp, "txBody")).paragraphs.size();
    }
    benchmark::DoNotOptimize(paragraphs);
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
  // Inverting the rate gives seconds per shape: 5,000 shapes in 100 ms make 0.00002 s, which is 20
  // microseconds.
  state.counters["us_per_shape"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kShapes,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SlideOfShapes)->Unit(benchmark::kMillisecond);

// N picture fills, each naming its own relationship and picture part.
void BM_BlipsOverRelationships(benchmark::State& state) {
  // Every fill has its own relationship id and its own target, so no lookup repeats an earlier one
  // and any index has to hold all n entries.
  const int n = static_cast<int>(state.range(0));
  std::string xml = R"(<spTree xmlns:a="urn:a" xmlns:r="urn:r">)";
  std::vector<Relationship> rels;
  OpcPackage package;
  for (int i = 0; i < n; ++i) {
    const std::string id = "rId" + std::to_string(i);
    const std::string target = "ppt/media/image" + std::to_string(i) + ".png";
    xml += R"(<a:blipFill><a:blip r:embed=")" + id + R"("/><a:stretch/></a:blipFill>)";
    rels.push_back({id, "image", "", target, target, false});
    package.add(target, {1, 2, 3});
  }
  const auto root = pptx_xml_parse(xml + "</spTree>");
  // The relationships are moved into the part here, so rels must not be used after this line.
  const PartContext part("ppt/slides/slide1.xml", std::move(rels));
  for (auto _ : state) {
    ReadContext ctx;
    // The context only points to the package, which therefore has to outlive it.
    ctx.package = &package;
    for (const PptxXmlNode& node : root->children) {
      if (const PptxXmlElement* e = node.element()) benchmark::DoNotOptimize(dml_read_fill_choice(ctx, part, *e));
    }
    // Guards against timing a reader that resolves nothing. All pictures hold the same three
    // bytes, so merging them by content would also give fewer than n entries and trip this check.
    if (ctx.media.size() != static_cast<size_t>(n)) state.SkipWithError("not every picture registered");
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
// The size doubles from step to step, and the complexity fit compares the times with a straight
// line in n. With linear work each step takes about twice as long; a scan per element would make
// it about four times.
BENCHMARK(BM_BlipsOverRelationships)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace pptx_dml_read_bench
