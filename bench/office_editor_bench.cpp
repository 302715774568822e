// The office editor's element tree on a large slide part (MB/s of parse and of write), the
// slide operations on a 500-slide deck (time per operation), the inspection of a 300-slide deck,
// shape-op edits (time per edit) and the snapshot a slide edit takes of a 500 MB deck.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include <memory>
#include <string>

#include "base/json.h"
#include "office/deck_overview.h"
#include "office/slide_edits.h"
#include "office/slide_operations.h"
#include "office/xml_tree.h"

namespace office_editor_bench {
namespace {

using pelnor::office::PptxPackage;

constexpr std::string_view kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// The id also sets the position, so shapes differ: id 2 sits at x = 19050 and id 3 at 28575. The
// escaped ampersand makes the parser and the writer handle an entity in every shape.
std::string text_shape(std::size_t id) {
  return fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{0}\" name=\"TextBox {0}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
      "<p:spPr><a:xfrm><a:off x=\"{1}\" y=\"457200\"/><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/>"
      "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/><a:t>Quarterly revenue &amp; margin {0}</a:t></a:r></a:p>"
      "</p:txBody></p:sp>\n",
      id, id * 9525);
}

// Appends whole shapes until the text reaches the wanted size, so the result runs over by up to
// one shape plus the closing tags. A shape takes about 400 bytes, so 4000 gives around ten of
// them, with ids counting up from 2.
std::string slide_text(std::size_t bytes) {
  std::string text = fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<p:sld {}><p:cSld><p:spTree>", kNs);
  for (std::size_t id = 2; text.size() < bytes; ++id) text += text_shape(id);
  text += "</p:spTree></p:cSld></p:sld>";
  return text;
}

void put(PptxPackage& p, std::string name, std::string bytes) {
  // The bytes sit behind a shared pointer to a const string. Copying a package therefore copies
  // names and pointers only, which the per-iteration deck copies below rely on.
  p.parts.push_back({std::move(name), std::make_shared<const std::string>(std::move(bytes))});
}

std::string rel(std::string_view id, std::string_view type, std::string_view target) {
  return fmt::format("<Relationship Id=\"{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/{}\" "
                     "Target=\"{}\"/>",
                     id, type, target);
}

// The body goes in unescaped, so it must already be finished Relationship elements, as rel() makes
// them.
std::string rels(std::string_view body) {
  return fmt::format("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">{}"
                     "</Relationships>",
                     body);
}

// Builds a minimal deck whose parts refer to one another: presentation to master and slides,
// master to layout, and each slide to that same layout. The ids in a part and in its .rels part
// must agree, so change them together.
PptxPackage deck(std::size_t slides) {
  PptxPackage p;
  put(p, "[Content_Types].xml",
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  std::string ids, presentation_rels = rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml");
  for (std::size_t i = 0; i < slides; ++i) {
    // Slide relationships start at rId10, which keeps them clear of the master's rId1. For i = 0
    // this gives slide id 256, rId10 and slides/slide1.xml; for i = 499 it gives 755, rId509 and
    // slide500.xml.
    ids += fmt::format("<p:sldId id=\"{}\" r:id=\"rId{}\"/>", 256 + i, 10 + i);
    presentation_rels += rel(fmt::format("rId{}", 10 + i), "slide", fmt::format("slides/slide{}.xml", i + 1));
  }
  put(p, "ppt/presentation.xml",
      fmt::format("<?xml version=\"1.0\"?><p:presentation {}><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                  "</p:sldMasterIdLst><p:sldIdLst>{}</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/></p:presentation>",
                  kNs, ids));
  put(p, "ppt/_rels/presentation.xml.rels", rels(presentation_rels));
  put(p, "ppt/slideMasters/slideMaster1.xml",
      fmt::format("<p:sldMaster {}><p:cSld><p:spTree/></p:cSld><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
                  "r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>",
                  kNs));
  put(p, "ppt/slideMasters/_rels/slideMaster1.xml.rels", rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
  put(p, "ppt/slideLayouts/slideLayout1.xml",
      fmt::format("<p:sldLayout {} type=\"obj\"><p:cSld name=\"Title and Content\"><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" "
                  "name=\"Title 1\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>"
                  "</p:spTree></p:cSld></p:sldLayout>",
                  kNs));
  const std::string one = slide_text(4000);
  for (std::size_t i = 0; i < slides; ++i) {
    // Every slide has the same text, but put() takes it by value, so each part owns a separate
    // buffer.
    put(p, fmt::format("ppt/slides/slide{}.xml", i + 1), one);
    put(p, fmt::format("ppt/slides/_rels/slide{}.xml.rels", i + 1), rels(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
  }
  return p;
}

void BM_ParseSlidePart(benchmark::State& state) {
  // 20u << 20 is 20 MiB, or 20,971,520 bytes. The rate uses the real text size, which is slightly
  // larger.
  const std::string text = slide_text(20u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::office::xml_parse_tree(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSlidePart)->Unit(benchmark::kMillisecond);

void BM_WriteSlidePart(benchmark::State& state) {
  const std::string text = slide_text(20u << 20);
  // The tree is parsed once before the loop, so only writing is timed. The rate is based on the
  // size of the source text, not of the written output.
  const auto doc = pelnor::office::xml_parse_tree(text).value();
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::office::xml_write_document(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteSlidePart)->Unit(benchmark::kMillisecond);

// Each operation runs on a fresh copy of the deck (the copy shares the part bytes).
template <class Op>
void run_on_deck(benchmark::State& state, Op op) {
  const PptxPackage base = deck(500);
  for (auto _ : state) {
    // The copy is made with the clock stopped, and each operation starts from the unedited 500
    // slides. Without it, deletions would shrink the deck and additions would grow it from one
    // iteration to the next.
    state.PauseTiming();
    PptxPackage p = base;
    state.ResumeTiming();
    if (!op(p)) state.SkipWithError("the operation failed");
  }
}

void BM_AddSlide(benchmark::State& state) {
  run_on_deck(state, [](PptxPackage& p) {
    // Listing the layouts is part of the measured time. front() relies on the deck having a
    // layout, and deck() writes exactly one.
    const auto layouts = pelnor::office::pptx_list_layouts(p);
    return pelnor::office::pptx_add_slide(p, layouts.front(), 250u).has_value();
  });
}
BENCHMARK(BM_AddSlide)->Unit(benchmark::kMillisecond);

void BM_DuplicateSlide(benchmark::State& state) {
  run_on_deck(state, [](PptxPackage& p) {
    // The lookup is timed together with the duplication, as it is in the move and delete
    // benchmarks.
    const auto source = pelnor::office::pptx_find_slide(p, 250u, std::nullopt).value();
    return pelnor::office::pptx_duplicate_slide(p, source, std::nullopt).has_value();
  });
}
BENCHMARK(BM_DuplicateSlide)->Unit(benchmark::kMillisecond);

void BM_MoveSlide(benchmark::State& state) {
  run_on_deck(state, [](PptxPackage& p) {
    const auto slide = pelnor::office::pptx_find_slide(p, 1u, std::nullopt).value();
    return pelnor::office::pptx_move_slide(p, slide, 400).has_value();
  });
}
BENCHMARK(BM_MoveSlide)->Unit(benchmark::kMillisecond);

void BM_DeleteSlide(benchmark::State& state) {
  run_on_deck(state, [](PptxPackage& p) {
    const auto slide = pelnor::office::pptx_find_slide(p, 250u, std::nullopt).value();
    return pelnor::office::pptx_delete_slide(p, slide).has_value();
  });
}
BENCHMARK(BM_DeleteSlide)->Unit(benchmark::kMillisecond);

void BM_InspectDeck300(benchmark::State& state) {
  // The deck is const and shared by all iterations, so no copy per iteration is needed here.
  const PptxPackage p = deck(300);
  for (auto _ : state) {
    auto answer = pelnor::office::pptx_inspect_presentation(p, "bench", {});
    if (!answer) state.SkipWithError("the inspection failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_InspectDeck300)->Unit(benchmark::kMillisecond);

// 100 edits of one shape op each (move, set_text, rotate, set_fill in turn) on a 300-slide deck;
// each edit takes its snapshot, parses its slide once and writes it back once.
void BM_ShapeOpEdits(benchmark::State& state) {
  const PptxPackage base = deck(300);
  std::vector<base::json::Json> edits;
  // The ops name shapes 2 to 5, which exist because slide_text() numbers from 2 and its 4000-byte
  // slides hold more than four shapes. In the raw string, \n stays a JSON escape and becomes a
  // line break only when the JSON is parsed.
  const char* ops[] = {R"({"op":"move","shape":2,"x":"1in","y":40})", R"({"op":"set_text","shape":3,"text":"Revised\nfigures"})",
                       R"({"op":"rotate","shape":4,"degrees":15})", R"({"op":"set_fill","shape":5,"fill":"#1B7A6E"})"};
  for (std::size_t i = 0; i < 100; ++i) {
    // Since i * 3 stays below 300, the slides are 1, 4, 7 up to 298 and no slide is edited twice.
    // For example, i = 5 puts a set_text on slide 16. The doubled braces are fmt's escape for
    // literal ones.
    edits.push_back(base::json::parse(fmt::format(R"({{"slide":{},"ops":[{}]}})", i * 3 % 300 + 1, ops[i % 4])).value());
  }
  for (auto _ : state) {
    state.PauseTiming();
    PptxPackage p = base;
    state.ResumeTiming();
    const auto outcome = pelnor::office::pptx_apply_slide_edits(p, edits);
    if (outcome.failed != 0) state.SkipWithError("an edit failed");
  }
  // The invariant rate multiplies 100 by the iteration count and divides by the time; kInvert
  // turns that into seconds per edit. If one iteration takes 50 ms, the counter is 0.0005 s.
  state.counters["per_edit"] =
      benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShapeOpEdits)->Unit(benchmark::kMillisecond);

// The snapshot copies the part list only (the bytes are shared), so its cost follows the number
// of parts: 500 media parts of 1 MB each stand for a 500 MB deck.
void BM_SnapshotOf500MbDeck(benchmark::State& state) {
  PptxPackage p = deck(300);
  const auto media = std::make_shared<const std::string>(1u << 20, 'x');
  // All 500 parts point to the same 1 MiB string, so the benchmark doesn't need 500 MB of memory.
  // With the 606 parts of the 300-slide deck, the list being copied has 1,106 entries.
  for (std::size_t i = 0; i < 500; ++i) p.parts.push_back({fmt::format("ppt/media/image{}.png", i + 1), media});
  for (auto _ : state) {
    // The snapshot is destroyed at the end of each iteration, so the time covers releasing the
    // copy as well as making it.
    std::vector<pelnor::pptx_file::PptxPart> snapshot = p.parts;
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_SnapshotOf500MbDeck)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace office_editor_bench
