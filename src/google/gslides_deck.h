#pragma once
// The deck model of a Google Slides presentation, read from the JSON that the Slides API returns
// for a whole presentation: slides with their elements, inherited decorations, speaker notes and
// signatures; layouts with their placeholders; the deck brand; the revision and the page size.
// A plain value: readers share one, the edit compiler works on its own copy.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "google/deck_brand.h"
#include "google/gslides_element.h"

namespace pelnor::google {

// A decoration a slide inherits: origin "layout" or "master".
struct GslidesInheritedElement {
  GslidesElement element;
  std::string origin;
  bool operator==(const GslidesInheritedElement&) const = default;
};

struct GslidesSlide {
  std::string object_id;
  std::size_t number = 0;                              // 1-based position in the deck
  std::optional<std::string> layout_object_id;
  std::vector<GslidesElement> elements;
  std::vector<GslidesInheritedElement> inherited;      // layout's before master's
  std::string notes;                                   // speaker notes, paragraphs joined by "\n"
  bool has_notes = false;                              // some notes-page element holds text
  std::optional<std::string> speaker_notes_object_id;
  std::string signature;                               // 16 lowercase hex digits
  bool operator==(const GslidesSlide&) const = default;
};

struct GslidesLayoutPlaceholder {
  std::string object_id;
  std::string type;                 // "BODY" when the API gives none
  std::uint64_t index = 0;
  std::optional<EmuFrame> frame;    // from the layout frame index
  bool operator==(const GslidesLayoutPlaceholder&) const = default;
};

struct GslidesLayout {
  std::string object_id;
  std::string name;          // the predefined name, e.g. "TITLE_AND_BODY"
  std::string display_name;
  std::vector<GslidesLayoutPlaceholder> placeholders;
  bool operator==(const GslidesLayout&) const = default;
};

inline constexpr std::int64_t kDefaultPageWidthEmu = 9144000;   // 10 in
inline constexpr std::int64_t kDefaultPageHeightEmu = 5143500;  // 5.625 in

struct GslidesDeck {
  std::string presentation_id;
  std::string title;
  std::vector<GslidesSlide> slides;
  std::vector<GslidesLayout> layouts;
  DeckBrand brand;
  std::optional<std::string> revision_id;
  std::int64_t page_width_emu = kDefaultPageWidthEmu;
  std::int64_t page_height_emu = kDefaultPageHeightEmu;
  bool operator==(const GslidesDeck&) const = default;
};

// The whole presentation JSON. Infallible: missing or mistyped keys take defaults; callers
// report their own errors of reading the HTTP body.
GslidesDeck gslides_parse_presentation(const base::json::Json& presentation);

// SHA-256 of the slide's compact JSON text (sorted keys) without any "contentUrl" member, as
// 16 hex digits: it changes with any change of the slide but not with new picture addresses.
std::string gslides_slide_signature(const base::json::Json& slide);

}  // namespace pelnor::google
