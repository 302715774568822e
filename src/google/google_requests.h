#pragma once
// The Slides (v1), Drive (v3) and Docs (v1) requests of the Hub, and the account service's
// token for creating files. Each builds one request, sends it and reads the reply. Ids enter
// paths as one percent-encoded segment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "google/google_access.h"

namespace pelnor::google {

// The whole presentation.
GoogleResult<base::json::Json> gslides_get_presentation(const GoogleCall& call, std::string_view presentation_id);
// (revision id, first slide's object id); NotFound "slides in this deck" without slides.
GoogleResult<std::pair<std::string, std::string>> gslides_get_revision_and_slides(const GoogleCall& call,
                                                                                  std::string_view presentation_id);
// The fields a template's colours and fonts are read from.
GoogleResult<base::json::Json> gslides_get_brand_fields(const GoogleCall& call, std::string_view presentation_id);
GoogleResult<base::json::Json> gslides_page_thumbnail(const GoogleCall& call, std::string_view presentation_id,
                                                      std::string_view page_id, bool large);
// {"requests": [...]} with "writeControl" {"requiredRevisionId"} when a revision is given.
GoogleResult<base::json::Json> gslides_batch_update(const GoogleCall& call, std::string_view presentation_id,
                                                    const base::json::Json& requests,
                                                    const std::optional<std::string>& required_revision_id);

GoogleResult<base::json::Json> gdocs_get_document_meta(const GoogleCall& call, std::string_view document_id);
// The document's thumbnail bytes, asked at 800 px.
GoogleResult<std::vector<std::uint8_t>> gdocs_thumbnail_link(const GoogleCall& call, std::string_view document_id);
// A thumbnail link with a trailing "=s<digits>" asked at "=s800"; other links unchanged.
std::string thumbnail_link_at_800(std::string_view link);

// Copies a file through Drive (sent once): {"presentationId", "title"}. The copy's id enters the
// token cache with the source's token.
GoogleResult<base::json::Json> drive_copy_file(const GoogleCall& call, std::string_view source_id,
                                               std::string_view name);
// Tags a copy with the template it came from (app property "halvestromTemplate").
GoogleResult<void> drive_tag_template_copy(const GoogleCall& call, std::string_view file_id,
                                           std::string_view template_id);
// A Google token for creating a file (not cached here, no prompt).
GoogleResult<std::string> google_create_token(const platform::AppHandle& app);

}  // namespace pelnor::google
