#pragma once
// The public read entry of the package reader, the per-read context and the
// content types of media.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/zip.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

class OpcPackage;  // the opened package (opc/package.h)

// The ids a read gives the slides it lists, by slide part key. The slides it finds take ids one
// after another from `first`, in the order listed, so a slide's place among them names its id;
// a slide listed twice keeps its last place. The places change only with the slides the package
// holds, and the reads of one opening share them while those stay the same.
struct SlideIds {
  using Places = std::unordered_map<std::string, uint32_t>;  // part key -> place, from 0
  std::shared_ptr<const Places> places;
  uint32_t first = 0;  // the id of place 0

  static SlideIds of(Places places, uint32_t first = 0) {
    return {std::make_shared<const Places>(std::move(places)), first};
  }
  // The id of the slide of part key `key`; none for a slide the read did not find. Ids saturate
  // as the read's id counter does.
  std::optional<uint32_t> find(const std::string& key) const {
    if (!places) return std::nullopt;
    const auto it = places->find(key);
    if (it == places->end()) return std::nullopt;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{first} + it->second, UINT32_MAX));
  }
};

// The state of one package read, owned by the read and passed to every reader.
struct ReadContext {
  std::vector<model::MediaItem> media;                          // registered media, in order
  std::vector<std::string> table_style_ids;                     // ids of the table styles read, in order
  const OpcPackage* package = nullptr;                          // read-only; none: no part is found
  std::unordered_map<std::string, uint32_t> media_index;        // part key -> media id
  SlideIds slide_ids;                                           // slide part key -> slide id
  std::unordered_map<std::string, std::string> custom_show_names;  // custom show id -> name
  // Legacy drawing parts already looked at: part key -> (shape id -> text).
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> vml_cache;
  // Tags parts already read: part key -> their tags.
  std::unordered_map<std::string, std::shared_ptr<const std::vector<model::Tag>>> tags_cache;
  uint64_t tag_budget = 200'000;               // tags this read may still keep
  // Chart parts already read: reader kind and part key -> the chart with its
  // closure (none: the part gave no chart). Later frames copy it, sharing its
  // part bytes and text.
  std::unordered_map<std::string, std::optional<model::Chart>> chart_cache;
  uint32_t next_id = 1;  // the shared id counter; taking an id adds 1, saturating
  // False for reads made only to draw: a chart keeps its part's relationships but none of the
  // parts they reach (embedded workbooks are not inflated).
  bool keep_chart_parts = true;
  // False for reads made only to measure text: a picture (a part of an "image/" content type)
  // is registered by its name and type without its bytes, so that it is never inflated.
  bool picture_bytes = true;
  std::unordered_map<std::string, uint32_t> media_link_index;   // link text -> media id
  // Runs that cutting text at line breaks may still add in this read, each
  // charged 1 plus the elements of its properties (bounds the copies).
  uint64_t cut_run_budget = 4'000'000;
  // Bytes of custom-geometry path text this read may still write.
  uint64_t path_text_budget = 256ull << 20;

  uint32_t take_id() {
    if (next_id != UINT32_MAX) ++next_id;
    return next_id;
  }
};

// What a whole-package read gives: the presentation and the slide parts that
// the slide list names but that could not be read.
struct ReadOutcome {
  model::Presentation presentation;
  std::vector<std::string> skipped_slides;
};

using PackageReader = std::function<std::expected<ReadOutcome, PptxError>(std::span<const uint8_t>)>;

// Reads a whole .pptx package.
std::expected<ReadOutcome, PptxError> pptx_read_package_inner(std::span<const uint8_t> bytes);

// The entry the application calls: the package reader's presentation, or its
// error unchanged. The caller guards the call against unexpected aborts.
std::expected<model::Presentation, PptxError> pptx_read_presentation(std::span<const uint8_t> bytes);
// The same over another package reader (tests pass a fake).
std::expected<model::Presentation, PptxError> pptx_read_presentation(std::span<const uint8_t> bytes,
                                                                     const PackageReader& inner);

// What drawing slide `index` (0-based, among the listed slides whose parts exist) needs, read
// without inflating the rest of the package: the presentation part, its table styles and
// embedded fonts, that slide with its layout, the layout's master and theme, and the parts
// they name. The other slides are listed empty (their ids and numbers, no shapes, the first
// layout); other masters and layouts, notes, comments, sections, custom shows, view and show
// settings, document properties and kept raw parts are not read, and charts keep their part's
// relationships but not the parts they reach. An index past the slides
// reads no slide. The caller guards the call as for pptx_read_presentation.
std::expected<model::Presentation, PptxError> pptx_read_presentation_slide(std::span<const uint8_t> bytes,
                                                                           std::uint64_t index);
// The same from a shared source, a file kept open among them: only the parts the slide needs are
// read from it.
std::expected<model::Presentation, PptxError> pptx_read_presentation_slide(std::shared_ptr<const base::ZipSource> source,
                                                                           std::uint64_t index);

// A deck read a slide at a time from one opening of its source: its directory is read once,
// and so are the parts that slides share (the presentation part and its table styles and fonts,
// the masters, layouts and themes, with their pictures), kept while the reads last; the parts a
// slide alone needs (its own part, its pictures and charts) are let go after its read, and
// inflated again only when another slide asks for them (then kept). Each read gives what
// pptx_read_presentation_slide gives. The caller guards the calls as for pptx_read_presentation.
class PptxSlideReads {
 public:
  // Errors as pptx_read_presentation_slide's opening of the package.
  static std::expected<PptxSlideReads, PptxError> open(std::shared_ptr<const base::ZipSource> source);
  std::expected<model::Presentation, PptxError> read(std::uint64_t index);

  PptxSlideReads(PptxSlideReads&&) noexcept;
  PptxSlideReads& operator=(PptxSlideReads&&) noexcept;
  ~PptxSlideReads();

 private:
  struct Opened;
  explicit PptxSlideReads(std::unique_ptr<Opened> opened);
  std::unique_ptr<Opened> opened_;
};

// The whole presentation as pptx_read_presentation reads it, for measuring its text: each part
// is inflated when first asked for, and pictures are left packed (their media items carry no
// bytes). The caller guards the call as for pptx_read_presentation.
std::expected<model::Presentation, PptxError> pptx_read_presentation_text(std::span<const uint8_t> bytes);
// The same from a shared source, a file kept open among them: pictures are not read from it.
std::expected<model::Presentation, PptxError> pptx_read_presentation_text(std::shared_ptr<const base::ZipSource> source);

// What measuring the text of some slides needs, read for its text alone from a source (a file
// kept open, say): the presentation part, its table styles and embedded fonts, the slides of these
// part names with their layouts, the layouts' masters and their themes, and the parts their
// shapes name, pictures left packed and charts without the parts they reach. The other slides
// are listed empty, as pptx_read_presentation_slide lists them, and are not read; notes,
// comments, sections, custom shows, view and show settings, document properties and kept raw
// parts are not read either. A name the slide list does not hold reads nothing. The caller
// guards the call as for pptx_read_presentation.
std::expected<model::Presentation, PptxError> pptx_read_presentation_slides_text(
    std::shared_ptr<const base::ZipSource> source, std::span<const std::string> slide_parts);

// The content type of a media file from its extension (the text after the last
// '.', ASCII case ignored); "application/octet-stream" for anything else.
std::string_view media_content_type_by_ext(std::string_view name);

}  // namespace quarvelin::pptx
