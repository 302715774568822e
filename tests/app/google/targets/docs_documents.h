#pragma once
// Small Google Docs documents as the Docs API returns them, for the Docs target's tests.
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"

namespace pelnor::google::docs_test {

using base::json::Json;

// A body paragraph start..end holding one text run.
inline Json text_paragraph(std::int64_t start, std::int64_t end, std::string text,
                           std::optional<std::string> style = std::nullopt) {
  Json paragraph{{"elements", Json::array({Json{{"startIndex", start}, {"textRun", Json{{"content", std::move(text)}}}}})}};
  if (style) paragraph["paragraphStyle"] = Json{{"namedStyleType", *style}};
  return Json{{"startIndex", start}, {"endIndex", end}, {"paragraph", std::move(paragraph)}};
}

// A paragraph start..start+2 holding one inline image and its line feed.
inline Json image_paragraph(std::int64_t start, std::string object_id) {
  return Json{{"startIndex", start},
              {"endIndex", start + 2},
              {"paragraph", Json{{"elements", Json::array({Json{{"startIndex", start},
                                                                {"inlineObjectElement", Json{{"inlineObjectId", object_id}}}},
                                                           Json{{"startIndex", start + 1},
                                                                {"textRun", Json{{"content", "\n"}}}}})}}}};
}

// The inlineObjects entry of an image: its picture address and size in points.
inline Json inline_object(std::string uri, double width_pt, double height_pt, std::string title = {},
                          std::string description = {}) {
  Json embedded{{"imageProperties", Json{{"contentUri", std::move(uri)}}},
                {"size", Json{{"width", Json{{"magnitude", width_pt}, {"unit", "PT"}}},
                              {"height", Json{{"magnitude", height_pt}, {"unit", "PT"}}}}}};
  if (!title.empty()) embedded["title"] = std::move(title);
  if (!description.empty()) embedded["description"] = std::move(description);
  return Json{{"inlineObjectProperties", Json{{"embeddedObject", std::move(embedded)}}}};
}

// A document whose body ends at index 120 (text 1..100, an image at 100, text 102..120) on a
// Letter page with one-inch margins (content width 468 pt).
inline Json letter_document(std::string id, std::string picture_uri, std::string revision = "rev-1") {
  Json doc{{"documentId", id},
           {"title", "Plan"},
           {"documentStyle", Json{{"pageSize", Json{{"width", Json{{"magnitude", 612}, {"unit", "PT"}}}}},
                                  {"marginLeft", Json{{"magnitude", 72}, {"unit", "PT"}}},
                                  {"marginRight", Json{{"magnitude", 72}, {"unit", "PT"}}}}},
           {"body", Json{{"content", Json::array({Json{{"endIndex", 1}, {"sectionBreak", Json::object()}},
                                                  text_paragraph(1, 100, "Revenue grew in every region.\n", "HEADING_1"),
                                                  image_paragraph(100, "kix.chart1"),
                                                  text_paragraph(102, 120, "Closing remarks.\n")})}}},
           {"inlineObjects", Json{{"kix.chart1", inline_object(std::move(picture_uri), 300, 150, "Revenue")}}}};
  if (!revision.empty()) doc["revisionId"] = std::move(revision);
  return doc;
}

}  // namespace pelnor::google::docs_test
