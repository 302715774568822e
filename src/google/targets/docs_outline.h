#pragma once
// What an assistant reads of a Google Docs document: the inspect route's reply (paragraphs with
// their index ranges and styles, images, and charts with their summaries), and the editor
// profiles the pages ask for by kind.
#include <map>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

// One image of the inspect reply: {object_id, index, size_pt {width, height}, kind "picture",
// title?, description?}; a chart image is kind "halvestrom_chart" with chart_ref, the chart's
// title, summary and its small table as data, and never a description.
base::json::Json gdocs_image_entry(const GDocsDocument& document, const DocImage& image,
                                   const std::map<std::string, base::json::Json>& charts);

// {content_width_pt, document_url, end_index, images, paragraphs, preview_ref, revision_id,
// title}; paragraphs carry bullet and in_table only when true.
base::json::Json gdocs_inspect_reply(const GDocsDocument& document,
                                     const std::map<std::string, base::json::Json>& charts);

// The editor profile of a kind: "gslides" gives the Slides editor tool set; any other kind
// fails with "No editor profile for <kind>.".
base::Result<base::json::Json> google_editor_profile(std::string_view kind);

}  // namespace pelnor::google::targets
