#pragma once
// New Google Docs documents: a Drive copy of a saved Google Docs template (named by the caller,
// the template's guide or the template, recorded as made from it and tagged with it in Drive),
// or a new empty document. Both answer the reply record that names the new document, or the
// local API's status and message. Blocking: run on a worker.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "google/google_call.h"
#include "google/google_error.h"

namespace pelnor::templates {

inline constexpr std::size_t kCopyNameMaxChars = 200;

// The template named by `reference` (id or name; `project_hint` breaks ties) copied under
// `title` (trimmed; blank counts as none), else its guide's name, else its name, cut to 200
// characters. The reply has "template": the template's name. A failed tag is only logged.
std::expected<base::json::Json, google::GoogleFailure> gdocs_copy_template(
    const google::GoogleCall& call, std::string_view reference, const std::optional<std::string>& title,
    const std::optional<std::string>& project_hint);

// A new empty document through the Docs API, with a token for creating files; its token is
// cached for the new id. 502 "Google created no document id" when Google named none.
std::expected<base::json::Json, google::GoogleFailure> gdocs_create_document(const platform::AppHandle& app,
                                                                            std::string_view title);

}  // namespace pelnor::templates
