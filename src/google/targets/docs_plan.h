#pragma once
// Planning the edits of one Google Docs commit against the document as read: each edit becomes a
// failure record or a prepared record plus its requests (a formatting request, a planned range
// edit, or a replaceAllText request). Ranges are checked against each other (an edit may not
// touch text an earlier retained edit deletes), and the batch applies the range edits from the
// end of the document towards its start, so every index refers to the document as read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "google/targets/docs_chart_render.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

enum class PlannedKind { DeleteOnly, DeleteAndInsertText, DeleteAndInsertPicture };

struct PlannedEdit {
  PlannedKind kind = PlannedKind::DeleteOnly;
  std::string text;     // DeleteAndInsertText
  std::string picture;  // DeleteAndInsertPicture: the PNG
  double width = 0.0;   // DeleteAndInsertPicture: placed size in points
  double height = 0.0;
  std::size_t position = 0;  // the edit's zero-based position
  std::int64_t start = 0;
  std::int64_t end = 0;  // equal to start for a pure insertion
};

struct DocsPlan {
  // One record per edit, in edit order: {edit, status "failed"|"prepared", error | ops}.
  std::vector<base::json::Json> results;
  std::vector<base::json::Json> style_requests;  // in edit order
  std::vector<PlannedEdit> planned;              // in the order they were retained
  std::vector<std::pair<std::size_t, base::json::Json>> replace_requests;  // (position, request)
};

// The edit's "text" when it is a string (the empty string too).
std::optional<std::string> gdocs_edit_text(const base::json::Json& edit);

// Plans every edit in body order. Chart edits render through `renderer`; `charts` are the
// document's chart images (object id -> chart data). Never fails as a whole.
base::Task<DocsPlan> gdocs_plan_edits(GDocsDocument document, std::map<std::string, base::json::Json> charts,
                                      std::vector<base::json::Json> edits, DocsChartRenderer renderer);

// The batch of a plan: style requests, range edits (start highest first, then the later edit
// first) each as deleteContentRange and insertText / insertInlineImage, then the replace
// requests. `picture_uri` gives the address of each picture, in request order; its failure ends
// the assembly with that failure.
struct DocsBatch {
  std::vector<base::json::Json> requests;
  std::vector<std::pair<std::size_t, std::size_t>> pictures;  // (request index, edit position)
  std::size_t first_replace = 0;                                // index of the first replace request
};
template <class E>
using PictureUri = std::function<std::expected<std::string, E>(const PlannedEdit&)>;

// The planned edits in batch order.
std::vector<const PlannedEdit*> gdocs_batch_order(const DocsPlan& plan);

base::json::Json gdocs_insert_image_request(std::int64_t index, std::string_view uri, double width_pt, double height_pt);

template <class E>
std::expected<DocsBatch, E> gdocs_batch_requests(const DocsPlan& plan, const PictureUri<E>& picture_uri) {
  DocsBatch batch;
  for (const base::json::Json& request : plan.style_requests) batch.requests.push_back(request);
  for (const PlannedEdit* edit : gdocs_batch_order(plan)) {
    if (edit->start < edit->end) {
      batch.requests.push_back(base::json::Json{
          {"deleteContentRange",
           base::json::Json{{"range", base::json::Json{{"startIndex", edit->start}, {"endIndex", edit->end}}}}}});
    }
    if (edit->kind == PlannedKind::DeleteAndInsertText) {
      batch.requests.push_back(base::json::Json{
          {"insertText", base::json::Json{{"location", base::json::Json{{"index", edit->start}}}, {"text", edit->text}}}});
    } else if (edit->kind == PlannedKind::DeleteAndInsertPicture) {
      auto uri = picture_uri(*edit);
      if (!uri) return std::unexpected(std::move(uri.error()));
      batch.pictures.emplace_back(batch.requests.size(), edit->position);
      batch.requests.push_back(gdocs_insert_image_request(edit->start, *uri, edit->width, edit->height));
    }
  }
  batch.first_replace = batch.requests.size();
  for (const auto& [position, request] : plan.replace_requests) batch.requests.push_back(request);
  return batch;
}

}  // namespace pelnor::google::targets
