#pragma once
// New Google Slides decks: an empty deck with a title, and a Drive copy of a saved Google Slides
// template that is marked with its template, recorded in the template store and, for a template
// shared in a project, reported to the account service as a new edition. Both answer the reply
// of `gslides_record_created`. Blocking: run on a worker, in the call mode the caller chose.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "google/google_access.h"

namespace pelnor::google::targets {

// A copy's name is cut to this many characters.
inline constexpr std::size_t kCopyNameMaxChars = 200;

// POST /v1/presentations {"title"} with a creation token, which then serves the new deck.
// Failures: the token's error, Network, Quota (429), Api (status, "/error/message") as
// `google_error_response` gives them; (502, "Google created no presentation id").
std::expected<base::json::Json, GoogleFailure> gslides_create_presentation(const GoogleCall& call,
                                                                           std::string_view title);

// Copies the template that `template_ref` (an id or a name) names; `hint` is the Hub project
// the copy is made for and chooses among templates of one name. The copy's name is the trimmed
// title, else the template's name, cut to 200 characters. Adds "template" (the template's name)
// to the reply; "slides" and "title" come from reading the copy back when that succeeds. After
// the copy exists every further step is best effort. Failures: 400 with the lookup's message,
// the Drive copy's error with the sharing hint of a shared template, the reply's 502.
std::expected<base::json::Json, GoogleFailure> gslides_copy_template(const GoogleCall& call,
                                                                     std::string_view template_ref,
                                                                     std::optional<std::string> hint,
                                                                     std::optional<std::string> title);

}  // namespace pelnor::google::targets
