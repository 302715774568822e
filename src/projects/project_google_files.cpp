/*
 * Ties a project's list of Google decks and documents to the calls that fetch, make and copy them
 * at Google. Attaching, creating and copying share one path: ask for the project first, talk to
 * Google, build a GoogleFile with a prefixed reference, build its record, then pass the file to
 * workspace_google_file_add. That function finds the project again under the store's lock, because
 * these commands hold no lock while Google is being called. Copying a deck also leans on small
 * helpers that read presentation JSON and turn the slide numbers to keep into ids to delete.
 */
#include "projects/project_google_files.h"

#include <algorithm>
#include <set>

#include "base/json_member.h"
#include "base/text.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/gslides_text.h"
#include "projects/hub_project_links.h"
#include "projects/workspaces.h"
#include "templates/template_space.h"
#include "templates/template_store.h"

namespace pelnor::projects {

using base::json::Json;
using google::GoogleError;

namespace {

// What follows either prefix is the plain Google id; the commands put the prefix on and
// workspace_google_file_add cuts it off again for Recent files.
constexpr std::string_view kSlidesPrefix = "gslides:";
constexpr std::string_view kDocsPrefix = "gdocs:";
constexpr std::size_t kTitleLimit = 200;


// Gives back the unexpected value itself, so a command can return it directly whatever its own
// result type holds.
std::unexpected<std::string> access_failure(const google::GoogleError& error) {
  return base::fail(google_file_access_error(error));
}

// A title trimmed and cut to 200 characters; none when nothing remains.
std::optional<std::string> clean_title(std::string_view title) {
  // Trimming comes before the cut, so leading blanks do not use up any of the 200 characters.
  std::string out = base::string_take_chars(base::trim(title), kTitleLimit);
  if (out.empty()) return std::nullopt;
  return out;
}

// A missing member and a value that is no object both give null, so the caller can set its key
// without a check.
Json member_or_null(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

base::Status workspace_google_file_add(std::string_view workspace_id, GoogleFile file, WorkspaceStore& store,
                                       PresentationsState& state) {
  {
    // The guard lives only inside these braces. Code added between them runs with the store
    // locked, so the Recent files call must stay below the closing brace.
    auto guard = BASE_TRY(store.lock());
    Index& index = guard->index;
    Workspace* w = workspace_find(index, workspace_id);
    if (w == nullptr) return base::fail(std::string(kWorkspaceGone));
    // Erasing before inserting makes a second attach of the same reference move the entry to the
    // front with its new title instead of listing it twice.
    std::erase_if(w->google_files, [&](const GoogleFile& g) { return g.preview_ref == file.preview_ref; });
    // The file is copied in rather than moved, because its reference and title are used again
    // after the lock is released.
    w->google_files.insert(w->google_files.begin(), file);
    // A failed save returns from here, so Recent files is not told of a file the store could not
    // record.
    BASE_TRY_VOID(store.save(index));
  }
  // Recent files has a lock of its own, never taken while the store's is held.
  const bool document = file.preview_ref.starts_with(kDocsPrefix);
  const std::string_view ref = file.preview_ref;
  // Cuts the prefix that is present: "gdocs:abc" loses 6 characters and "gslides:abc" loses 8,
  // both leaving "abc". A reference with neither prefix is passed on whole.
  const std::string_view id = ref.substr(document ? kDocsPrefix.size()
                                                  : ref.starts_with(kSlidesPrefix) ? kSlidesPrefix.size() : 0);
  // The id is a view into file.preview_ref, so only the title may be moved out of the file here.
  recent_presentations_add(id, std::move(file.title), document, state);
  return {};
}

// Only the project's own list changes; Recent files is not touched. The reference must match
// exactly, prefix included.
base::Status remove_workspace_google_file(std::string_view workspace_id, std::string_view preview_ref,
                                          WorkspaceStore& store) {
  auto guard = BASE_TRY(store.lock());
  Index& index = guard->index;
  Workspace* w = workspace_find(index, workspace_id);
  if (w == nullptr) return base::fail(std::string(kWorkspaceGone));
  std::erase_if(w->google_files, [&](const GoogleFile& g) { return g.preview_ref == preview_ref; });
  return store.save(index);
}

// Two kinds of failure can be cured by the user and get instructions; the rest fall through to the
// general Google message.
std::string google_file_access_error(const google::GoogleError& error) {
  switch (error.kind) {
    case google::GoogleError::Kind::NeedsPermission:
      return "Hub does not have this file yet. Click Open picker in the prompt Hub shows, choose the file, then try "
             "again.";
    case google::GoogleError::Kind::ReauthRequired: return "Connect Google from the prompt in Hub, then try again.";
    default: break;
  }
  return google::google_error_message(error);
}

std::vector<std::string> deck_slide_ids(const Json& presentation) {
  std::vector<std::string> ids;
  if (!presentation.is_object()) return ids;
  auto slides = presentation.find("slides");
  // A missing or wrongly shaped "slides" member gives an empty list, which deck_slides_to_delete
  // then treats as a deck of 0 slides.
  if (slides == presentation.end() || !slides->is_array()) return ids;
  for (const Json& slide : *slides) {
    if (auto id = base::json::string_member(slide, "objectId")) ids.push_back(std::move(*id));
  }
  return ids;
}

// Marks the kept positions, then collects the unmarked ids in deck order. For ids a, b, c, d and
// keep 3, 1, 3 the marks fall on a and c, so the answer is b and d. The order of the numbers does
// not matter.
base::Result<std::vector<std::string>> deck_slides_to_delete(std::span<const std::string> slide_ids,
                                                             std::span<const uint32_t> keep) {
  const std::size_t count = slide_ids.size();
  std::vector<bool> kept(count, false);
  for (const uint32_t number : keep) {
    // Zero has to be refused before the subtraction below, where it would wrap to a huge index; a
    // number above the count would also index past the end of the marks.
    if (number == 0 || number > count) {
      return base::fail("The deck has " + std::to_string(count) + " slides; there is no slide " +
                        std::to_string(number) + ".");
    }
    kept[number - 1] = true;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (!kept[i]) out.push_back(slide_ids[i]);
  }
  return out;
}

// Having no match is a normal outcome: copy_workspace_google_deck then asks for the predefined
// blank layout instead.
std::optional<std::string> deck_blank_layout_id(const Json& presentation) {
  if (!presentation.is_object()) return std::nullopt;
  auto layouts = presentation.find("layouts");
  if (layouts == presentation.end() || !layouts->is_array()) return std::nullopt;
  for (const Json& layout : *layouts) {
    if (auto id = google::gslides_blank_layout_id(layout)) return id;
  }
  return std::nullopt;
}

base::Result<Json> add_workspace_google_file(std::string_view workspace_id, std::string_view link_arg,
                                             google::GoogleCalls& google, WorkspaceStore& store,
                                             PresentationsState& state) {
  // Run for its error alone, so that a failure over the project ends the command before any Google
  // call.
  BASE_TRY(workspace_root(workspace_id, store));
  const std::string_view link = base::trim(link_arg);
  GoogleFile file;
  // Only a "gdocs:" prefix or "/document/" in the link selects Docs. Everything else, a bare id
  // included, is read as a deck.
  if (link.starts_with(kDocsPrefix) || link.find("/document/") != std::string_view::npos) {
    const std::string id = BASE_TRY(google::gdocs_document_id(link));
    auto meta = google.document_meta_get(id);
    if (!meta) return access_failure(meta.error());
    file = GoogleFile{std::string(kDocsPrefix) + id, base::json::string_member(*meta, "title").value_or("Google Doc")};
  } else {
    // The parser's own error is replaced, since text that reaches this branch may have been meant
    // as either kind of link.
    auto id = google::gslides_presentation_id(link);
    if (!id) {
      const std::string origin(google::kGoogleEditorOrigin);
      return base::fail("\"" + std::string(link) + "\" is not a Google Slides or Google Docs link: pass " + origin +
                        "/presentation/d/\u2026 or " + origin + "/document/d/\u2026.");
    }
    auto deck = google.presentation_get(*id, true);
    if (!deck) return access_failure(deck.error());
    file = GoogleFile{std::string(kSlidesPrefix) + *id,
                      base::json::string_member(*deck, "title").value_or("Google Slides deck")};
  }
  // The record is built before the file is moved into the store call, and is returned only if that
  // call succeeds.
  Json record = google_file_json(file);
  BASE_TRY_VOID(workspace_google_file_add(workspace_id, std::move(file), store, state));
  return record;
}

base::Result<Json> create_workspace_google_file(std::string_view workspace_id, std::string_view kind,
                                                std::optional<std::string> title_arg,
                                                std::optional<std::string> template_arg, google::GoogleCalls& google,
                                                WorkspaceStore& store, PresentationsState& state) {
  BASE_TRY(workspace_root(workspace_id, store));
  std::optional<std::string> project_id = workspace_project_id(workspace_id, store);
  // A title of blanks becomes none. The template calls then receive no title, while the plain
  // create calls receive the default one.
  const std::optional<std::string> title = title_arg ? clean_title(*title_arg) : std::nullopt;
  std::optional<std::string> template_name;
  if (template_arg) {
    const std::string_view t = base::trim(*template_arg);
    // An empty name or "blank" in any ASCII case, such as " Blank ", means no template. Any other
    // name keeps its case and loses only its outer blanks.
    if (!t.empty() && base::ascii_lower(t) != "blank") template_name = std::string(t);
  }

  const bool docs = kind == "docs";
  if (!docs && kind != "slides") return base::fail(R"(kind is "slides" or "docs".)");
  const std::string_view default_title = docs ? "Untitled document" : "Untitled presentation";
  base::Result<Json> made;
  if (docs) {
    // The project id goes only to the template calls. Moving it here and in the slides branch is
    // fine because just one of the two runs.
    auto doc = template_name ? google.document_copy_template(*template_name, title, std::move(project_id))
                             : google.document_create(title.value_or(std::string(default_title)));
    made = doc ? base::Result<Json>(std::move(*doc)) : base::fail(std::move(doc).error().second);
  } else {
    auto deck = template_name ? google.presentation_copy_template(*template_name, title, std::move(project_id))
                              : google.presentation_create(title.value_or(std::string(default_title)));
    made = deck ? base::Result<Json>(std::move(*deck)) : base::fail(std::move(deck).error().second);
  }
  if (!made) return base::fail(std::move(made).error());

  const std::optional<std::string> preview_ref = base::json::string_member(*made, "preview_ref");
  // An answer without a usable reference counts as a failure, so no entry that points nowhere gets
  // into the project.
  if (!preview_ref || !is_google_file_ref(*preview_ref)) return base::fail("Google created no file.");
  GoogleFile file{*preview_ref, base::json::string_member(*made, "title").value_or(std::string(default_title))};
  Json record = google_file_json(file);
  BASE_TRY_VOID(workspace_google_file_add(workspace_id, std::move(file), store, state));
  // These two describe the creation only; they go into the answer and are not part of the
  // GoogleFile that is stored.
  record["template"] = member_or_null(*made, "template");
  record["slides"] = member_or_null(*made, "slides");
  return record;
}

base::Result<Json> copy_workspace_google_deck(std::string_view workspace_id, std::string_view source,
                                              std::string_view title, std::span<const uint32_t> keep,
                                              google::GoogleCalls& google, WorkspaceStore& store,
                                              PresentationsState& state) {
  BASE_TRY(workspace_root(workspace_id, store));
  const std::string source_id = BASE_TRY(google::gslides_presentation_id(source));
  const std::string name = clean_title(title).value_or("Untitled presentation");

  // Nothing is copied until the numbers are known to fit the source deck.
  auto source_deck = google.presentation_get(source_id, true);
  if (!source_deck) return access_failure(source_deck.error());
  // Only the check counts here and the ids are dropped; the list to delete is worked out again
  // below from the copy's own slides.
  BASE_TRY(deck_slides_to_delete(deck_slide_ids(*source_deck), keep));

  auto copy = google.drive_copy(source_id, name);
  if (!copy) return access_failure(copy.error());
  auto copy_deck = google.presentation_get(copy->presentation_id, false);
  if (!copy_deck) return access_failure(copy_deck.error());

  Json requests = Json::array();
  // The new slide is requested ahead of the deletions, and Slides applies a batch in order, so the
  // deck still has a slide once all the copied ones are gone.
  if (keep.empty()) {
    Json layout = Json::object();
    if (auto id = deck_blank_layout_id(*copy_deck)) {
      layout["layoutId"] = *id;
    } else {
      layout["predefinedLayout"] = "BLANK";
    }
    requests.push_back(Json{{"createSlide", Json{{"insertionIndex", 0}, {"slideLayoutReference", std::move(layout)}}}});
  }
  for (std::string& id : BASE_TRY(deck_slides_to_delete(deck_slide_ids(*copy_deck), keep))) {
    requests.push_back(Json{{"deleteObject", Json{{"objectId", std::move(id)}}}});
  }
  // Keeping every slide leaves nothing to request, and the update call is skipped.
  if (!requests.empty()) {
    if (auto sent = google.batch_update(copy->presentation_id, requests); !sent) return access_failure(sent.error());
  }

  GoogleFile file{std::string(kSlidesPrefix) + copy->presentation_id, copy->title.value_or(name)};
  Json record = google_file_json(file);
  // The copy joins the project only after its slides have been trimmed; a failure in an earlier
  // step returns without adding it.
  BASE_TRY_VOID(workspace_google_file_add(workspace_id, std::move(file), store, state));
  // Repeated numbers keep one slide; keeping none leaves the one blank slide.
  const std::set<uint32_t> distinct(keep.begin(), keep.end());
  // For keep 2, 2, 5 the record says 2.
  record["slides"] = keep.empty() ? std::size_t{1} : distinct.size();
  return record;
}

base::Result<Json> workspace_presentation_templates(const platform::AppHandle& app) {
  const std::vector<templates::PptxTemplate> list = BASE_TRY(templates::pptx_templates_load(app));
  Json out = Json::array();
  for (const templates::PptxTemplate& t : list) {
    Json item{{"name", t.name}, {"slides", t.slides}, {"builtin", t.builtin}};
    // The key is left out, not set to null, for a template that is not shared.
    if (t.shared_file) item["space"] = templates::template_space_label(t.shared_file->space);
    out.push_back(std::move(item));
  }
  return out;
}

base::json::Json google_file_json(const GoogleFile& file) {
  base::json::Json record = base::json::Json::object();
  record["preview_ref"] = file.preview_ref;
  // A Google file has no place on disk, so its reference also serves as the path, and "file_path"
  // carries the web address.
  record["path"] = file.preview_ref;
  record["file_name"] = file.title;
  record["file_path"] = google::google_ref_url(file.preview_ref);
  record["kind"] = file.preview_ref.starts_with("gdocs:") ? "document" : "presentation";
  record["google"] = true;
  return record;
}

}  // namespace pelnor::projects
