#include "pptx_file/target/office_slide_editor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office/deck_overview.h"
#include "office/slide_edits.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"

namespace pelnor::pptx_file::target {

namespace {

// Up to one slide in this many changed, the changed slides are read one by one; beyond, the
// whole deck is read once (a one-slide read costs some ten slides of a whole read: the
// presentation part, the slide's master and layout).
constexpr std::uint64_t kSlidesPerOneSlideRead = 16;

// The slide parts of the package (ppt/slides/slide<digits>.xml), counted from its part names.
std::uint64_t slide_parts(const PptxPackage& package) {
  std::uint64_t count = 0;
  for (const PptxPart& part : package.parts) {
    std::string_view name = part.name;
    if (!name.starts_with("ppt/slides/slide") || !name.ends_with(".xml")) continue;
    name = name.substr(16, name.size() - 20);
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) ++count;
  }
  return count;
}

// The changed slides as the slide renderer reads them: the lookup that measures their text, and
// the reads it measures on, for the warnings of their charts.
struct ChangedSlidesDrawn {
  slides::TextFitLookup fits;
  std::vector<std::shared_ptr<const quarvelin::model::Presentation>> reads;
};

// The layout warnings measure text as the slide renderer lays it out, on the deck as written: a
// revision of it that is already loaded; else each changed slide read alone with what it needs
// (nothing is kept, and a deck kept in its file is read only where those slides need it), so that
// the report costs what the changed slides cost whatever the deck's size; else, when most slides
// changed, the whole deck, which then stays loaded for the pictures an assistant asks for next.
// A slide that cannot be read is estimated.
ChangedSlidesDrawn changed_slides_drawn(const PptxPackage& package, const std::vector<std::uint64_t>& numbers,
                                        const std::shared_ptr<const base::ZipSource>& written) {
  if (!written) return {};
  slides::SlideStore& store = slides::slide_store();
  // The lookup keeps the revision it measures on alive, and so does the read it lends.
  const auto whole = [](slides::DeckRevisionPtr deck) {
    const quarvelin::model::Presentation& presentation = deck->presentation;
    std::shared_ptr<const quarvelin::model::Presentation> read(deck, &presentation);
    return ChangedSlidesDrawn{[deck = std::move(deck), fits = slides::deck_text_fits(presentation)](
                                  const base::json::Json& slide, const base::json::Json& shape) { return fits(slide, shape); },
                              {std::move(read)}};
  };
  const bool one_by_one = !numbers.empty() && numbers.size() * kSlidesPerOneSlideRead <= slide_parts(package);
  if (!one_by_one) {
    auto loaded = store.load(written);
    if (!loaded) return {};
    return whole(std::move(*loaded));
  }
  if (slides::DeckRevisionPtr deck = store.find(slides::revision_id(*written))) return whole(std::move(deck));
  // Slide n is the reader's slide n - 1 when every listed slide's part is there; where it is
  // not, the slide read is another one, whose id the lookup does not take for this slide's.
  std::vector<slides::SlideRead> reads;
  ChangedSlidesDrawn out;
  for (const std::uint64_t number : std::set<std::uint64_t>(numbers.begin(), numbers.end())) {
    if (number == 0) continue;
    if (auto read = store.read_slide(written, number - 1)) {
      auto deck = std::make_shared<const quarvelin::model::Presentation>(std::move(*read));
      out.reads.push_back(deck);
      reads.push_back({std::move(deck), number - 1});
    }
  }
  out.fits = slides::slides_text_fits(std::move(reads));
  return out;
}

}  // namespace

SlideEditor office_slide_editor() {
  SlideEditor editor;
  editor.apply = [](PptxPackage& package, const std::vector<base::json::Json>& edits) {
    office::SlideEditOutcome outcome = office::pptx_apply_slide_edits(package, edits);
    SlideEditsApplied applied;
    applied.results = std::move(outcome.results);
    applied.failed = outcome.failed;
    for (office::InsertedChart& chart : outcome.inserted_charts) {
      applied.inserted_charts.push_back({std::move(chart.chart_data), chart.slide_id, chart.shape_id});
    }
    applied.resized_pictures = std::move(outcome.resized_pictures);
    applied.touched_slide_ids = std::move(outcome.touched_slide_ids);
    return applied;
  };
  editor.inspect = [](const PptxPackage& package, std::string_view file_id, const std::vector<std::uint64_t>& numbers,
                      std::shared_ptr<const base::ZipSource> written) {
    // A dry run wrote nothing, so its package is written here.
    if (!written) {
      if (auto bytes = pptx_package_write(package)) {
        written = base::ZipSource::of_bytes(std::make_shared<const std::string>(std::move(*bytes)));
      }
    }
    const ChangedSlidesDrawn drawn = changed_slides_drawn(package, numbers, written);
    auto answer = office::pptx_inspect_presentation(package, file_id, numbers, drawn.fits);
    // The warnings of the changed slides' charts, as an inspection of the deck gives them.
    if (answer && answer->contains("slides")) {
      for (const auto& read : drawn.reads) office::pptx_chart_left_out_warnings((*answer)["slides"], *read);
    }
    return answer;
  };
  return editor;
}

}  // namespace pelnor::pptx_file::target
