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
// whole deck is read once, for its text alone when its pictures are large (a one-slide read
// costs some ten slides of a whole read: the presentation part, the slide's master and layout).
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

// The layout warnings measure text as the slide renderer lays it out, on the deck as written,
// and never load a deck the store could not well keep: a revision of it that is already loaded;
// else, when few slides changed, each changed slide read alone with what it needs; else, for a
// deck whose pictures are too large to keep, the whole deck read for its text alone (its
// pictures left in the file); else, for a deck the store can well keep, the whole deck, which
// then stays loaded for the pictures an assistant asks for next. Nothing read is kept but that
// last load, so that the report costs what the changed slides' text costs whatever the deck's
// size. A slide that cannot be read is estimated.
ChangedSlidesDrawn changed_slides_drawn(const PptxPackage& package, const std::vector<std::uint64_t>& numbers,
                                        const std::shared_ptr<const base::ZipSource>& written) {
  if (!written) return {};
  slides::SlideStore& store = slides::slide_store();
  // The lookup keeps the presentation it measures on alive, and so does the read it lends.
  const auto whole = [](std::shared_ptr<const quarvelin::model::Presentation> read) {
    return ChangedSlidesDrawn{[read, fits = slides::deck_text_fits(*read)](
                                  const base::json::Json& slide, const base::json::Json& shape) { return fits(slide, shape); },
                              {read}};
  };
  const auto loaded = [&](slides::DeckRevisionPtr deck) {
    const quarvelin::model::Presentation& presentation = deck->presentation;
    return whole(std::shared_ptr<const quarvelin::model::Presentation>(std::move(deck), &presentation));
  };
  if (slides::DeckRevisionPtr deck = store.find(slides::revision_id(*written))) return loaded(std::move(deck));
  const bool one_by_one = !numbers.empty() && numbers.size() * kSlidesPerOneSlideRead <= slide_parts(package);
  if (one_by_one) {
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
  if (slides::text_read_suits(*written)) {
    auto read = store.read_text(written);
    if (!read) return {};
    return whole(std::make_shared<const quarvelin::model::Presentation>(std::move(*read)));
  }
  auto deck = store.load(written);
  if (!deck) return {};
  return loaded(std::move(*deck));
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
