#pragma once
// What the pages ask about template guides: the list of templates with their stored guides, one
// template's guide, the template and guide a document was made from, and the earlier editions
// made from a template. Blocking (the account service may be asked).
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// Every entry's record, with "purpose", "cadence" and "naming" of its stored guide when one is
// stored. No request; never fails.
base::json::Json template_guides_list(const platform::AppHandle& app);

// {"template", "guide"}. Errors: the lookup's and the fetch's texts.
base::Result<base::json::Json> template_guide_get(const platform::AppHandle& app, std::string_view reference,
                                                  bool fresh);

// {"template", "guide", "made_with_guide_version", "made_at", "template_changed_since_copy"} for
// a "gdocs:" reference, a local .pptx path or a Google Slides reference; null when no template
// is known for it. Errors: the id readers' texts.
base::Result<base::json::Json> template_guide_for_file(const platform::AppHandle& app, std::string_view reference);

// {"template", "editions"}: the project's server editions of a shared Google Slides template
// and the documents this Hub made from the template, newest first, at most 10. Errors: the
// lookup's text.
base::Result<base::json::Json> template_editions(const platform::AppHandle& app, std::string_view reference);

}  // namespace pelnor::templates
