#pragma once
// The one road of every Slides, Drive and Docs request: the file's token, one new token after
// a 401, two waits (4 s, 8 s) after a 429, and Google's error reply read into a GoogleError.
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "google/google_access.h"

namespace pelnor::google {

// Google's answer as JSON (null when the reply had no JSON body). `url` is complete; `file_id`
// chooses the token and names the file in NotFound.
GoogleResult<base::json::Json> google_api_send(const GoogleCall& call, std::string_view file_id,
                                               std::string_view method, std::string_view url,
                                               const std::optional<base::json::Json>& body = std::nullopt);

// The text at a JSON pointer such as "/error/message", or the empty text.
std::string google_json_text(const base::json::Json& value, std::string_view pointer);

}  // namespace pelnor::google
