#pragma once
// What compiling one slide edit for Google Slides produces, and what every step of the compiler
// shares: the batchUpdate requests in sending order, the pictures still to upload, one result
// per step, warnings, the elements that ops found and named in requests, and where the object
// ids of new slides and elements come from. Nothing here sends anything.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "slides/slide_ops_geometry.h"

namespace pelnor::google {
struct GslidesElement;
}

namespace pelnor::google::deck {

// Gives the next object id for a new slide or element each time it is called.
using GslidesIdSource = std::function<std::string()>;

// "hv_" and the first 20 hex digits of a random version-4 UUID (23 characters).
GslidesIdSource gslides_random_ids();
// Ids for tests: "hv_" and a 20-digit decimal count starting at 1 ("hv_00000000000000000001").
// Copies of one source share the count.
GslidesIdSource gslides_counting_ids();

// A picture or chart whose "createImage" request still needs its "url": the caller uploads
// it and writes the address into requests[request_index] before the batch is sent.
struct GslidesPendingImage {
  enum class Kind : std::uint8_t { picture, chart };
  Kind kind = Kind::picture;
  std::string source_path;     // picture: the op's absolute path
  base::json::Json chart_data;  // chart: the op's chart object, unchanged
  std::string slide_object_id;
  std::string object_id;
  std::size_t request_index = 0;
  slides::ShapeFrameEmu frame;
};

// (slide object id, element object id).
using GslidesElementKey = std::pair<std::string, std::string>;

struct GslidesCompileOutput {
  std::vector<base::json::Json> requests;
  std::vector<GslidesPendingImage> pending_images;
  std::vector<base::json::Json> results;
  std::vector<std::string> warnings;
  std::vector<GslidesElementKey> resized_pictures;   // each pair once
  std::vector<GslidesElementKey> touched_elements;   // found by a selector and named in a request; each once, first touch first
  std::optional<std::string> slide_object_id;
  // Where the object ids of new slides and elements come from: random ones in the product; tests
  // and the Google Slides target's rebuild step give their own, so that request lists repeat.
  GslidesIdSource ids = gslides_random_ids();

  // A new object id from `ids` (random ones when `ids` is empty).
  std::string new_object_id();
  // The warning, unless the same text is already there.
  void warn_once(std::string text);
  void note_touched(std::string_view slide_object_id, std::string_view element_object_id);
  void note_resized_picture(std::string_view slide_object_id, std::string_view element_object_id);
};

// How messages name an element: its title, else its object id.
std::string gslides_element_label(const google::GslidesElement& element);

}  // namespace pelnor::google::deck
