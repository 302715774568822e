/*
 * Works out a chart-defaults id in two passes: the first reads the template store alone, the
 * second runs for a Google file that has no origin yet and turns its Drive mark into one. Both
 * passes go through the same path: reduce the reference to a kind and a target, look for a
 * template that is that very document, else follow the newest origin, then check that the set can
 * still be looked up. The setters at the end write the ids this path reads, either into the store
 * or through the account service.
 */
#include "templates/chart_defaults_resolve.h"

#include <algorithm>

#include "app/http_client.h"
#include "base/text.h"
#include "google/google_access.h"
#include "google/google_endpoints.h"
#include "google/google_file_ids.h"
#include "templates/chart_defaults_lookup.h"
#include "templates/google_template_hooks.h"
#include "templates/shared_templates_remote.h"
#include "templates/template_edit_rights.h"
#include "templates/template_origins.h"

namespace pelnor::templates {

using base::json::Json;

namespace {

std::optional<std::string> given(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = base::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> non_empty(std::optional<std::string> id) {
  if (id && id->empty()) return std::nullopt;
  return id;
}

// A template without a set still reports a match, which keeps the caller from going on to the
// origins.
TemplateMatch google_match(const std::vector<GoogleTemplate>& list, std::string_view file_id) {
  auto it = std::ranges::find(list, file_id, &GoogleTemplate::file_id);
  if (it == list.end()) return {};
  return {true, template_chart_defaults_of(*it)};
}

// The trimmed inputs and the Google file they name, when they name one.
struct GoogleFile {
  // Holds "docs" or "slides", the same words the origins carry in their kind, since the two are
  // compared directly.
  std::string kind;
  std::string id;
};

struct Inputs {
  std::optional<std::string> presentation_url, preview_ref, file_path, document_url;
  explicit Inputs(const DocumentReference& ref)
      : presentation_url(given(ref.presentation_url)),
        preview_ref(given(ref.preview_ref)),
        file_path(given(ref.file_path)),
        document_url(given(ref.document_url)) {}
  bool ref_starts(std::string_view head) const { return preview_ref && preview_ref->starts_with(head); }
  bool names_document() const { return document_url || ref_starts("gdocs:"); }
  bool names_local_file() const { return file_path || ref_starts("pptx-file:"); }
  // Without a source, or an id that cannot be taken from it: none.
  std::optional<GoogleFile> google_file() const {
    if (names_document()) {
      // When document_url is absent, names_document() was true because of the "gdocs:" prefix, so
      // preview_ref holds a value here.
      auto id = google::gdocs_document_id(document_url ? *document_url : *preview_ref);
      if (!id) return std::nullopt;
      return GoogleFile{"docs", std::move(*id)};
    }
    // The presentation URL wins over the preview reference when both are given.
    const auto& source = presentation_url ? presentation_url : preview_ref;
    if (!source) return std::nullopt;
    auto id = google::gslides_presentation_id(*source);
    if (!id) return std::nullopt;
    return GoogleFile{"slides", std::move(*id)};
  }
};

// The Drive mark of a Google file, read with its token; none on any failure.
std::optional<std::string> drive_template_mark(const platform::AppHandle& app, const std::string& file_id) {
  auto token = google::google_access_token_once(app, file_id);
  if (!token) return std::nullopt;
  app::HttpRequest request;
  // The id is one path segment: an id taken from a bare text cannot reach another Drive route.
  request.url = google::google_endpoints().drive_base() + "/" + google::google_path_segment(file_id) +
                "?supportsAllDrives=true&fields=appProperties";
  request.headers = {{"Authorization", "Bearer " + *token}};
  auto sent = google::google_http_send(request);
  if (!sent) return std::nullopt;
  const Json reply = google::google_reply_json(*sent);
  const Json* mark = base::json::find(reply, {"appProperties", "halvestromTemplate"});
  // A missing, non-text or empty mark counts as none, so no origin with an empty template id gets
  // recorded.
  if (mark == nullptr || !mark->is_string() || mark->get<std::string>().empty()) return std::nullopt;
  return mark->get<std::string>();
}

}  // namespace

// An own id of "" falls through to the inherited one. The inherited id is passed on as it is, even
// when empty; chart_defaults_from_origin filters that out.
std::optional<std::string> template_chart_defaults_of(const GoogleTemplate& t) {
  if (t.chart_defaults_id && !t.chart_defaults_id->empty()) return t.chart_defaults_id;
  return t.inherited_chart_defaults_id;
}

std::optional<std::string> chart_defaults_from_origin(const TemplateLists& store, std::string_view kind,
                                                      std::string_view target, const TemplateMatch& found) {
  // A match ends the search even when it carries no set: a template without chart defaults does
  // not borrow those of the template it was once made from.
  if (found.matched) return non_empty(found.chart_defaults_id);
  // Searched from the back because the newest origin stands last: with origins for one file naming
  // first t1 and then t2, t2 is used.
  auto origin = std::ranges::find_if(store.origins.rbegin(), store.origins.rend(), [&](const Origin& o) {
    return o.kind == kind && o.target == target;
  });
  if (origin == store.origins.rend()) return std::nullopt;
  const std::string& id = origin->template_id;
  std::optional<std::string> out;
  if (origin->kind == "slides" || origin->kind == "docs") {
    const auto& list = origin->kind == "slides" ? store.slides : store.docs;
    if (auto it = std::ranges::find(list, id, &GoogleTemplate::id); it != list.end())
      out = template_chart_defaults_of(*it);
  } else if (origin->kind == "pptx") {
    // Blank has no entry in the pptx list; its set is kept in a field of its own.
    if (id == kBlankTemplateId) {
      out = store.blank_chart_defaults_id;
    } else if (auto it = std::ranges::find(store.pptx, id, &PptxTemplate::id); it != store.pptx.end()) {
      out = it->chart_defaults_id;
    }
  }
  return non_empty(std::move(out));
}

std::optional<std::string> chart_defaults_for_reference(const platform::AppHandle& app, const DocumentReference& ref) {
  const auto loaded = template_store(app).load();
  if (!loaded) return std::nullopt;
  const TemplateLists& store = *loaded;
  const Inputs in(ref);

  std::string kind;
  std::string target;
  TemplateMatch match;
  if (in.names_document()) {
    auto id = google::gdocs_document_id(in.document_url ? *in.document_url : *in.preview_ref);
    if (!id) return std::nullopt;
    kind = "docs";
    target = std::move(*id);
    match = google_match(store.docs, target);
  } else if (in.file_path || in.ref_starts("pptx-file:")) {
    // An explicit path comes first. A "pptx-file:" reference has to be turned into a path by the
    // hook, and without a path there is nothing to compare.
    std::optional<std::string> path = in.file_path;
    if (!path) path = google_template_hooks().recent_pptx_path(app, *in.preview_ref);
    if (!path) return std::nullopt;
    kind = "pptx";
    target = file_origin_key(*path);
    for (const auto& t : store.pptx) {
      auto template_path = pptx_template_file_path(app, t.id);
      // Both sides go through file_origin_key, so keys are compared with keys and never with raw
      // paths. A template whose path cannot be had is skipped, and the search goes on.
      if (!template_path || file_origin_key(template_path->string()) != target) continue;
      match = {true, t.chart_defaults_id};
      break;
    }
  } else {
    const auto& source = in.presentation_url ? in.presentation_url : in.preview_ref;
    if (!source) return std::nullopt;
    auto id = google::gslides_presentation_id(*source);
    if (!id) return std::nullopt;
    kind = "slides";
    target = std::move(*id);
    match = google_match(store.slides, target);
  }
  auto id = chart_defaults_from_origin(store, kind, target, match);
  // The lookup serves as an existence test here and its style is dropped. An id left behind by a
  // removed set therefore gives none instead of an error.
  if (!id || !chart_defaults_lookup(app, *id)) return std::nullopt;
  return id;
}

std::optional<std::string> chart_defaults_resolve(const platform::AppHandle& app, const DocumentReference& ref) {
  // The store is asked first, so a document that is already known costs no request to Google.
  if (auto id = chart_defaults_for_reference(app, ref)) return id;
  const Inputs in(ref);
  // A local file has no Drive properties to read, so the first pass was the last word.
  if (in.names_local_file()) return std::nullopt;
  const auto file = in.google_file();
  if (!file) return std::nullopt;
  const auto store = template_store(app).load();
  if (!store) return std::nullopt;
  // An origin already answered above; its file's mark is never read again.
  if (std::ranges::any_of(store->origins,
                          [&](const Origin& o) { return o.kind == file->kind && o.target == file->id; }))
    return std::nullopt;
  const auto mark = drive_template_mark(app, file->id);
  if (!mark) return std::nullopt;
  // The mark is stored as an ordinary origin and the first pass is run again, so the template
  // search and the existence check apply to it unchanged. The new origin also makes the check
  // above stop later calls before they reach Drive.
  template_origin_record(app, file->kind, file->id, *mark);
  return chart_defaults_for_reference(app, ref);
}

base::Status template_set_chart_defaults(TemplateLists& store, std::string_view id,
                                         const std::optional<std::string>& value) {
  // Blank text becomes no value, which clears the field in whichever branch is taken. Other text
  // is stored untrimmed; the command below trims it beforehand.
  std::optional<std::string> set = value;
  if (set && base::trim(*set).empty()) set.reset();
  // Tested before the lists, so a listed template with this id would never be reached.
  if (id == kBlankTemplateId) {
    store.blank_chart_defaults_id = std::move(set);
    return {};
  }
  if (auto it = std::ranges::find(store.slides, id, &GoogleTemplate::id); it != store.slides.end()) {
    it->chart_defaults_id = std::move(set);
    return {};
  }
  if (auto it = std::ranges::find(store.pptx, id, &PptxTemplate::id); it != store.pptx.end()) {
    it->chart_defaults_id = std::move(set);
    return {};
  }
  if (auto it = std::ranges::find(store.docs, id, &GoogleTemplate::id); it != store.docs.end()) {
    it->chart_defaults_id = std::move(set);
    return {};
  }
  // Reached with the lists untouched, so a failed call leaves nothing half changed.
  return base::fail(std::string(kTemplateNotSaved));
}

std::optional<std::string> chart_defaults_for_file(const platform::AppHandle& app, std::string_view preview_ref) {
  DocumentReference ref;
  ref.preview_ref = std::string(preview_ref);
  return chart_defaults_resolve(app, ref);
}

base::Status presentation_template_set_chart_defaults(const platform::AppHandle& app, std::string_view id,
                                                      const std::optional<std::string>& chart_defaults_id) {
  // A blank id becomes no value here: it skips the existence check and clears the template's set.
  const std::optional<std::string> value = given(chart_defaults_id);
  if (value) BASE_TRY_VOID(chart_defaults_lookup(app, *value));
  // True sends the change to the account service and leaves the local store alone. Clearing is
  // sent as an explicit null, so the patch still names the field.
  if (BASE_TRY(template_space_edit_check(app, id)))
    return document_template_patch_remote(app, id, Json{{"chart_defaults_id", value ? Json(*value) : Json(nullptr)}});
  return template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    // An unknown template id leaves the update with an error before it can report a change.
    BASE_TRY_VOID(template_set_chart_defaults(lists, id, value));
    return true;
  });
}

}  // namespace pelnor::templates
