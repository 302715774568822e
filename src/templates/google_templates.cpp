/*
 * Carries out the templates page's actions on saved Google Slides and Docs templates. Reads load
 * the whole store and pick the kind's list; local changes run inside template_store_update, so the
 * check and the change see the same lists. Adding branches on whether a session exists, removing
 * on what the edit check answers: one branch goes to the account service, the other edits the
 * local store. Creating a blank file goes through a hook for decks and the Docs API for documents,
 * then opens the preview.
 */
#include "templates/google_templates.h"

#include <algorithm>

#include "account/outside_links.h"
#include "account/session.h"
#include "base/crypto.h"
#include "templates/gdocs_from_template.h"
#include "templates/google_template_hooks.h"
#include "templates/shared_templates_remote.h"
#include "templates/template_edit_rights.h"
#include "templates/template_names.h"
#include "templates/template_records.h"
#include "templates/template_thumbs.h"

namespace pelnor::templates {

using base::json::Json;

std::string_view google_template_kind_name(GoogleTemplateKind kind) {
  return kind == GoogleTemplateKind::slides ? "gslides" : "gdocs";
}

// Returns a reference into `lists`, so changes made through it land in the caller's copy of the
// store.
std::vector<GoogleTemplate>& google_template_list(TemplateLists& lists, GoogleTemplateKind kind) {
  return kind == GoogleTemplateKind::slides ? lists.slides : lists.docs;
}

const std::vector<GoogleTemplate>& google_template_list(const TemplateLists& lists, GoogleTemplateKind kind) {
  return kind == GoogleTemplateKind::slides ? lists.slides : lists.docs;
}

namespace {

// Any kind text other than "gdocs" counts as slides, so a record with an empty or unknown kind is
// handled as a deck.
GoogleTemplateKind kind_of(const GoogleTemplate& t) {
  return t.kind == "gdocs" ? GoogleTemplateKind::docs : GoogleTemplateKind::slides;
}

TemplateThumbKind thumb_kind(GoogleTemplateKind kind) {
  return kind == GoogleTemplateKind::slides ? TemplateThumbKind::slides : TemplateThumbKind::docs;
}

}  // namespace

base::json::OrderedJson google_template_to_json(const GoogleTemplate& t) {
  if (kind_of(t) == GoogleTemplateKind::docs) return doc_template_to_json(doc_template_of(t));
  return slide_template_to_json(slide_template_of(t));
}

base::Result<std::vector<GoogleTemplate>> google_templates_load(const platform::AppHandle& app,
                                                                GoogleTemplateKind kind) {
  TemplateLists lists = BASE_TRY(template_store(app).load());
  // `lists` is a local about to be destroyed, so the chosen list is moved out rather than copied.
  return std::move(google_template_list(lists, kind));
}

base::Result<std::vector<GoogleTemplate>> slide_templates_load(const platform::AppHandle& app) {
  return google_templates_load(app, GoogleTemplateKind::slides);
}

base::Result<std::vector<GoogleTemplate>> doc_templates_load(const platform::AppHandle& app) {
  return google_templates_load(app, GoogleTemplateKind::docs);
}

base::Result<GoogleTemplate> google_template_find(const platform::AppHandle& app, GoogleTemplateKind kind,
                                                  std::string_view id) {
  const auto list = BASE_TRY(google_templates_load(app, kind));
  auto it = std::ranges::find(list, id, &GoogleTemplate::id);
  if (it == list.end()) return base::fail(std::string(kTemplateNotSaved));
  return *it;
}

base::Result<GoogleTemplate> doc_template_find(const platform::AppHandle& app, std::string_view id) {
  return google_template_find(app, GoogleTemplateKind::docs, id);
}

// The name is compared across the whole store, the file only within the added template's kind.
// `lists` changes only when both checks pass, so a refusal leaves it as it was.
base::Status google_template_name_check(TemplateLists& lists, GoogleTemplate added) {
  if (auto taken = template_name_taken(lists, added.name)) return base::fail(template_name_taken_message(*taken));
  // Read the kind and do the comparisons before the push_back below, which moves `added` away.
  const GoogleTemplateKind kind = kind_of(added);
  auto& list = google_template_list(lists, kind);
  auto same_file = std::ranges::find(list, added.file_id, &GoogleTemplate::file_id);
  if (same_file != list.end()) {
    const std::string what = kind == GoogleTemplateKind::slides ? "deck" : "document";
    return base::fail("This " + what + " is already saved as \"" + same_file->name + "\".");
  }
  list.push_back(std::move(added));
  return {};
}

base::Result<GoogleTemplate> google_template_add(const platform::AppHandle& app, GoogleTemplateKind kind,
                                                 std::string name, std::string file_id, std::string url,
                                                 const std::optional<SpaceRef>& space, bool via_agent) {
  // With a session there is no local name or file check here: the service registers the template
  // and returns its id, and the store is then read again for the full record.
  if (account::session_current(app)) {
    const std::string id = BASE_TRY(document_template_register_remote(app, google_template_kind_name(kind), name,
                                                                      file_id, url, space, via_agent));
    const auto list = BASE_TRY(google_templates_load(app, kind));
    auto it = std::ranges::find(list, id, &GoogleTemplate::id);
    // Registration has already succeeded at this point, so the text says the template was saved
    // even though this call reports a failure.
    if (it == list.end()) return base::fail("The template was saved; reopen Templates to see it.");
    return *it;
  }
  // Reached only without a session. Running it before the store cycle means a refused space
  // changes nothing.
  BASE_TRY_VOID(template_sign_in_check(space ? std::optional<std::string>(space->type) : std::nullopt));
  GoogleTemplate added;
  added.kind = std::string(google_template_kind_name(kind));
  added.id = base::uuid_v4();
  added.name = std::move(name);
  added.file_id = std::move(file_id);
  added.url = std::move(url);
  // One store cycle: an unreadable store is kept aside rather than emptied, and a change made
  // meanwhile by another cycle is not lost.
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    // `added` is passed as a copy, so the record returned at the end is still whole.
    BASE_TRY_VOID(google_template_name_check(lists, added));
    return true;
  }));
  return added;
}

base::Status google_templates_open(const platform::AppHandle& app, GoogleTemplateKind kind, std::string_view id) {
  const GoogleTemplate t = BASE_TRY(google_template_find(app, kind, id));
  return account::open_url_in_browser(t.url);
}

// The edit check comes first because its answer also picks the path: true sends the deletion to
// the account service and leaves the local list and pictures alone here; false continues with the
// local store.
base::Status google_templates_remove(const platform::AppHandle& app, GoogleTemplateKind kind, std::string_view id,
                                     bool via_agent) {
  if (BASE_TRY(template_space_edit_check(app, id))) return document_template_delete_remote(app, id, via_agent);
  // Filled inside the store cycle and used after it, when the lists are no longer at hand.
  std::optional<std::string> file_id;
  bool still_named = false;
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    auto& list = google_template_list(lists, kind);
    auto first = std::ranges::find(list, id, &GoogleTemplate::id);
    if (first == list.end()) return base::fail(std::string(kTemplateNotSaved));
    // Copied out before the erase, which invalidates `first`.
    file_id = first->file_id;
    std::erase_if(list, [&](const GoogleTemplate& t) { return t.id == id; });
    // Must follow the erase, or the removed record would count as still naming the file. If two
    // records with different ids share a file, removing one leaves this true and the pictures stay
    // for the other.
    still_named = std::ranges::find(list, *file_id, &GoogleTemplate::file_id) != list.end();
    return true;
  }));
  // Runs only once the store cycle has succeeded, so a failed removal keeps its pictures.
  if (file_id && !still_named) template_thumb_remove(thumb_kind(kind), *file_id);
  return {};
}

// The deck exists at Google before the preview is asked for, so an error from the preview step
// does not mean that nothing was created.
base::Result<Json> slide_decks_create_blank(const platform::AppHandle& app) {
  constexpr std::string_view kTitle = "Untitled presentation";
  const auto hooks = google_template_hooks();
  Json record = BASE_TRY(hooks.gslides_create_presentation(app, kTitle));
  const Json* title = base::json::find(record, {"title"});
  const Json* ref = base::json::find(record, {"preview_ref"});
  // Stays empty when the reference is missing or has another prefix, and the preview is still
  // called. "gslides:abc" gives "abc", as the prefix is 8 characters long.
  std::string id;
  if (ref != nullptr && ref->is_string() && ref->get<std::string>().starts_with("gslides:"))
    id = ref->get<std::string>().substr(8);
  BASE_TRY_VOID(hooks.presentation_preview_show(
      app, id, title != nullptr && title->is_string() ? title->get<std::string>() : std::string(kTitle), false));
  return record;
}

base::Result<Json> doc_create_blank(const platform::AppHandle& app) {
  constexpr std::string_view kTitle = "Untitled document";
  auto created = gdocs_create_document(app, kTitle);
  // Only the failure's message is passed on; its status has no place in base::Result.
  if (!created) return base::fail(std::move(created.error().second));
  BASE_TRY_VOID(google_doc_preview_open(app, *created, kTitle));
  // Moved out last, because the preview step above still reads the record.
  return std::move(*created);
}

base::Status google_doc_preview_open(const platform::AppHandle& app, const Json& record,
                                     std::string_view default_title) {
  const Json* title = base::json::find(record, {"title"});
  const Json* ref = base::json::find(record, {"preview_ref"});
  std::string id;
  if (ref != nullptr && ref->is_string() && ref->get<std::string>().starts_with("gdocs:"))
    id = ref->get<std::string>().substr(6);
  // The closing `true` marks the file as a document; slide_decks_create_blank passes false to the
  // same hook.
  return google_template_hooks().presentation_preview_show(
      app, id, title != nullptr && title->is_string() ? title->get<std::string>() : std::string(default_title), true);
}

}  // namespace pelnor::templates
