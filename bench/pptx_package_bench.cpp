// The .pptx package: opening, scanning and writing a 300-slide deck with 200 MB of media,
// placing 50 chart pictures on it, and the slide map of the largest public deck.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/encode.h"
#include "base/zip.h"
#include "office/slide_map.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"
#include "tests/app/chart_png_fixture.h"

namespace pptx_package_bench {
namespace {

namespace pf = pelnor::pptx_file;
using pelnor::testing_hub::codec1_payload;
using pelnor::testing_hub::png_chunk;
using pelnor::testing_hub::png_with;

// Other numbers below lean on this count: the chart write benchmark addresses slides up to 50 * 6
// = 300, so a smaller deck would leave it naming slides that do not exist.
constexpr int kSlides = 300;
constexpr std::size_t kMediaBytes = 200u << 20;

const std::string kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

const std::string kChart = R"({"chartType":"bar","title":"Revenue","seriesData":[["",2021,2022],["Sales",1,2]]})";

// Builds a picture that carries its chart: the encoded kChart sits in a prIv chunk of the PNG.
// BM_FiftyChartWrites encodes the same kChart for its payload argument, so picture and payload
// describe one chart.
std::string chart_png() { return png_with(png_chunk("prIv", codec1_payload(kChart))); }

// The deck's ZIP bytes: 300 slides with some text and one picture each, the pictures'
// PNG-named media filled with random bytes up to 200 MB in all.
const std::string& big_deck() {
  // Built once, on the first call, and shared by the benchmarks that follow. Each of them calls
  // this before its timing loop, so the cost of generating the deck stays out of the measured
  // time.
  static const std::string bytes = [] {
    // The fixed seed gives the same media bytes on every run, so results can be compared between
    // runs. Random data also hardly compresses, which keeps the archive near its nominal size.
    std::mt19937_64 random(11);
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
                        "ContentType=\"application/xml\"/></Types>";
    parts.emplace_back("[Content_Types].xml", types);
    std::string ids, prels;
    for (int i = 1; i <= kSlides; ++i) {
      // Slide 1 gets id 256 and rId1, slide 300 gets id 555 and rId300. The relationship written
      // next must use the same rId, since that is the only link from the slide list to the slide's
      // part.
      ids += fmt::format("<p:sldId id=\"{}\" r:id=\"rId{}\"/>", 255 + i, i);
      prels += fmt::format("<Relationship Id=\"rId{}\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/slide\" Target=\"slides/slide{}.xml\"/>",
                           i, i);
    }
    parts.emplace_back("ppt/presentation.xml",
                       fmt::format("<p:presentation {}><p:sldIdLst>{}</p:sldIdLst></p:presentation>", kNs, ids));
    parts.emplace_back("ppt/_rels/presentation.xml.rels",
                       fmt::format("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">{}"
                                   "</Relationships>",
                                   prels));
    // Integer division: 209,715,200 / 300 gives 699,050 bytes per picture, so the media total
    // falls 200 bytes short of kMediaBytes.
    const std::size_t per_media = kMediaBytes / kSlides;
    for (int i = 1; i <= kSlides; ++i) {
      std::string text;
      // The text boxes take ids 10 to 15, clear of id 4, by which the chart write benchmark finds
      // the picture on each slide.
      for (int s = 0; s < 6; ++s)
        text += fmt::format("<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"TextBox {}\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                            "<p:txBody><a:bodyPr/><a:p><a:r><a:t>Slide {} paragraph {} with some words</a:t></a:r></a:p>"
                            "</p:txBody></p:sp>",
                            10 + s, s, i, s);
      parts.emplace_back(
          fmt::format("ppt/slides/slide{}.xml", i),
          fmt::format("<p:sld {}><p:cSld><p:spTree>{}<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"Picture\"/><p:cNvPicPr/>"
                      "<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId2\"/></p:blipFill><p:spPr><a:xfrm><a:off "
                      "x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm></p:spPr></p:pic></p:spTree></p:cSld>"
                      "</p:sld>",
                      kNs, text));
      // The rId2 here has to match the r:embed of the slide's picture. Each slide has its own
      // media part, so replacing one slide's picture concerns no other slide.
      parts.emplace_back(fmt::format("ppt/slides/_rels/slide{}.xml.rels", i),
                         fmt::format("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "relationships/image\" Target=\"../media/image{}.png\"/></Relationships>",
                                     i));
      std::string media(per_media, '\0');
      // Fills eight bytes per random draw. With 699,050 bytes that is 87,381 draws, and the last
      // two bytes keep their initial zero because a full word would run past the end.
      for (std::size_t k = 0; k + 8 <= media.size(); k += 8) {
        const std::uint64_t v = random();
        std::memcpy(media.data() + k, &v, 8);
      }
      parts.emplace_back(fmt::format("ppt/media/image{}.png", i), std::move(media));
    }
    std::vector<base::ZipWriteEntry> entries;
    for (const auto& [n, b] : parts) entries.push_back({n, b, n.ends_with(".png")});
    return base::zip_write_package(entries).value();
  }();
  return bytes;
}

// The rate is always based on the size of the whole archive, media included, even for a benchmark
// that works mainly on the slides' XML. Compare such figures with each other, not with raw parsing
// speed.
void set_mb(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Open(benchmark::State& state) {
  const auto& bytes = big_deck();
  // The opened package is a temporary, so destroying it is timed along with opening it.
  for (auto _ : state) benchmark::DoNotOptimize(pf::pptx_package_open(bytes).value());
  set_mb(state, bytes.size());
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
  // Opened once outside the loop, so the time covers the scan alone.
  const auto package = pf::pptx_package_open(big_deck()).value();
  for (auto _ : state) benchmark::DoNotOptimize(pf::pptx_scan_slides(package).value());
  set_mb(state, big_deck().size());
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
  const auto package = pf::pptx_package_open(big_deck()).value();
  for (auto _ : state) benchmark::DoNotOptimize(pf::pptx_package_write(package).value());
  set_mb(state, big_deck().size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_FiftyChartWrites(benchmark::State& state) {
  const auto base_package = pf::pptx_package_open(big_deck()).value();
  const std::string png = chart_png();
  const std::string payload = base::base64_encode(codec1_payload(kChart));
  for (auto _ : state) {
    // Every iteration starts from the unedited deck, so no write meets a picture that an earlier
    // iteration replaced. The copy itself counts in the measured time.
    auto package = base_package;
    // Steps through slides 6, 12 and so on to 300, which spreads the 50 writes over the whole
    // deck.
    for (int i = 1; i <= 50; ++i)
      if (!pf::pptx_replace_chart_picture(package, fmt::format("ppt/slides/slide{}.xml", i * 6), 4, png, payload, "id"))
        state.SkipWithError("chart write failed");
    benchmark::DoNotOptimize(package);
  }
}
BENCHMARK(BM_FiftyChartWrites)->Unit(benchmark::kMillisecond);

void BM_SlideMapLargestPublicDeck(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path largest;
  std::uintmax_t size = 0;
  std::error_code ec;
  // The roots are tried in order and the first that holds a deck wins. The relative ones depend on
  // the directory the benchmark is started from.
  for (const char* root : {"../shared/corpus/pptx-public", "../../shared/corpus/pptx-public", "/work/shared/corpus/pptx-public"}) {
    // With the error code passed in, a root that does not exist gives an empty range instead of an
    // exception, and the next root is tried. Subdirectories are not searched.
    for (const auto& e : fs::directory_iterator(root, ec))
      if (e.path().extension() == ".pptx" && e.file_size() > size) {
        size = e.file_size();
        largest = e.path();
      }
    if (!largest.empty()) break;
  }
  if (largest.empty()) {
    state.SkipWithError("no public decks beside the checkout");
    return;
  }
  std::ifstream in(largest, std::ios::binary);
  // The file is read in full before the loop, so disk access is not part of the result.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Which deck is largest depends on the corpus at hand, so the label records the one behind the
  // figures.
  state.SetLabel(largest.filename().string());
  for (auto _ : state) benchmark::DoNotOptimize(pelnor::office::slide_map_read(bytes, "t"));
  set_mb(state, bytes.size());
}
BENCHMARK(BM_SlideMapLargestPublicDeck)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pptx_package_bench
