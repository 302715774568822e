#pragma once
// The Google Slides and Google Docs templates of the store: listed in stored order, found by id,
// checked before they are added, opened in the browser and removed (a shared one on the account
// service, after the edit check), and the blank decks and documents made from the templates
// page. The two kinds behave alike; what differs follows from the kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/shared_templates_remote.h"
#include "templates/template_store.h"

namespace pelnor::templates {

enum class GoogleTemplateKind { slides, docs };

// "gslides" / "gdocs".
std::string_view google_template_kind_name(GoogleTemplateKind kind);
std::vector<GoogleTemplate>& google_template_list(TemplateLists& lists, GoogleTemplateKind kind);
const std::vector<GoogleTemplate>& google_template_list(const TemplateLists& lists, GoogleTemplateKind kind);

// A template's JSON form: the Slides record (with "presentation_id") or the Docs record (with
// "document_id"), by the template's kind.
base::json::OrderedJson google_template_to_json(const GoogleTemplate& t);

// The kind's templates as stored; a missing or unreadable store reads as empty. Errors: the
// store path's.
base::Result<std::vector<GoogleTemplate>> google_templates_load(const platform::AppHandle& app,
                                                                GoogleTemplateKind kind);
base::Result<std::vector<GoogleTemplate>> slide_templates_load(const platform::AppHandle& app);
base::Result<std::vector<GoogleTemplate>> doc_templates_load(const platform::AppHandle& app);
// The first template of the kind with exactly this id, or "That template is no longer saved.".
base::Result<GoogleTemplate> google_template_find(const platform::AppHandle& app, GoogleTemplateKind kind,
                                                  std::string_view id);
base::Result<GoogleTemplate> doc_template_find(const platform::AppHandle& app, std::string_view id);

// Appends `added` to its kind's list of `lists` unless its name is taken by any template (or
// "Blank") or its file is already saved as a template of the kind ("This deck is already saved
// as "{}"." / "This document is already saved as "{}"."). The caller writes the store.
base::Status google_template_name_check(TemplateLists& lists, GoogleTemplate added);

// The last steps of adding a Google template whose file Hub has shown it can open: signed in,
// registered on the account service (in `space` when given) and answered from the store after
// the sync ("The template was saved; reopen Templates to see it." when it is not there yet);
// signed out, a space other than "user" is refused, then the name and file checks and the
// write run as one store cycle. `name` is already trimmed and cut.
base::Result<GoogleTemplate> google_template_add(const platform::AppHandle& app, GoogleTemplateKind kind,
                                                 std::string name, std::string file_id, std::string url,
                                                 const std::optional<SpaceRef>& space, bool via_agent);

// Commands `slide_templates_open`, `doc_templates_open`: the template's address in the browser.
base::Status google_templates_open(const platform::AppHandle& app, GoogleTemplateKind kind, std::string_view id);
// Commands `slide_templates_remove`, `doc_templates_remove`. A shared template is deleted on the
// account service (after the edit check); the user's own are removed from the store, every
// record with the id, and the file's pictures go once no template of the kind names it.
base::Status google_templates_remove(const platform::AppHandle& app, GoogleTemplateKind kind, std::string_view id,
                                     bool via_agent);

// Command `slide_decks_create_blank`: a new "Untitled presentation" shown in the preview; the
// creation's record.
base::Result<base::json::Json> slide_decks_create_blank(const platform::AppHandle& app);
// Command `doc_create_blank`: the same for an "Untitled document".
base::Result<base::json::Json> doc_create_blank(const platform::AppHandle& app);
// Shows a new document (its "title", else `default_title`; the id after "gdocs:" in
// "preview_ref", else none) in the preview.
base::Status google_doc_preview_open(const platform::AppHandle& app, const base::json::Json& record,
                                     std::string_view default_title);

}  // namespace pelnor::templates
