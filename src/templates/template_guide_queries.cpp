/*
 * Builds the JSON answers about template guides from template entries, stored or fetched guides,
 * and the origins recorded for documents. Two of the queries start from a template reference and
 * pass a failed lookup on as an error. The query for a file starts from the document instead,
 * finds its origin and then the template, and answers null when either is not found. Editions come
 * from the account service and from local origins; the service's part runs first because it fills
 * the set of ids the local part skips.
 */
#include "templates/template_guide_queries.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "account/hub_request.h"
#include "base/json.h"
#include "base/text.h"
#include "base/time_text.h"
#include "google/google_file_ids.h"
#include "templates/local_pptx_path.h"
#include "templates/template_file_refs.h"
#include "templates/template_guides.h"
#include "templates/template_origins.h"
#include "templates/template_reference.h"

namespace pelnor::templates {

namespace json = base::json;
using json::Json;

namespace {

// Applies to the merged list, not to each source.
constexpr std::size_t kMaxEditions = 10;

// The time is held beside the record so that sorting does not have to read it back out of the
// JSON.
struct Edition {
  int64_t made_at = 0;
  Json record;
};

// Gives null for an absent key, so the records built with it have the same keys whatever the
// source left out.
Json member_or_null(const Json& value, std::string_view key) {
  const Json* at = json::find(value, {key});
  return at != nullptr ? *at : Json(nullptr);
}

// The project's editions of a shared Google Slides template; nothing on any failure.
std::vector<Edition> server_editions(const platform::AppHandle& app, const TemplateEntry& entry,
                                     std::set<std::string>& seen_ids) {
  std::vector<Edition> out;
  if (entry.kind != "slides" || !entry.space || entry.space->type != "project") return out;
  // Both ids are encoded because they become part of a path and a query; a "/" or "&" in one would
  // otherwise change the request.
  const auto reply =
      account::hub_call(app, "GET", "/api/projects/" + base::percent_encode(entry.space->id) +
                                        "/template-editions?template_id=" + base::percent_encode(entry.id));
  // A failed request costs only the server's part: template_editions goes on with the local ones.
  if (!reply) return out;
  const Json* data = json::find(*reply, {"data"});
  if (data == nullptr || !data->is_array()) return out;
  for (const Json& element : *data) {
    const Json* deck_url = json::find(element, {"deck_url"});
    // An element without a usable deck link is skipped alone; the rest of the list still counts.
    if (deck_url == nullptr || !deck_url->is_string()) continue;
    const auto id = google::gslides_presentation_id(deck_url->get_ref<const std::string&>());
    if (!id) continue;
    // A missing or unreadable time stays 0 and so sorts behind dated editions.
    int64_t made_at = 0;
    if (const Json* created = json::find(element, {"created_at"}); created != nullptr && created->is_string())
      made_at = base::rfc3339_seconds(created->get_ref<const std::string&>()).value_or(0);
    const Json* made_by = json::find(element, {"made_by"});
    out.push_back({made_at,
                   Json{{"path", "gslides:" + *id},
                        {"made_at", made_at},
                        {"title", member_or_null(element, "title")},
                        {"made_by", made_by != nullptr ? member_or_null(*made_by, "name") : Json(nullptr)},
                        {"guide_version", member_or_null(element, "guide_version")}}});
    // The bare id, without the "gslides:" prefix, because local_editions compares it with an
    // origin's target.
    seen_ids.insert(*id);
  }
  return out;
}

// Needs the ids collected by server_editions; with an empty set, a deck known to both sources
// would be listed twice.
std::vector<Edition> local_editions(const platform::AppHandle& app, const TemplateEntry& entry,
                                    const std::set<std::string>& seen_ids) {
  std::vector<Edition> out;
  for (const OriginDocument& origin : template_origins_for_template(app, entry.id)) {
    std::string path;
    if (origin.kind == "docs") {
      path = "gdocs:" + origin.target;
    } else if (origin.kind == "slides") {
      path = "gslides:" + origin.target;
    } else if (origin.kind == "pptx") {
      std::error_code ec;
      // The error_code overload does not throw: a file that is gone or cannot be examined gives
      // false and is left out. Google targets are listed without such a check.
      if (!std::filesystem::is_regular_file(origin.target, ec)) continue;
      path = origin.target;
    } else {
      continue;
    }
    if (seen_ids.contains(origin.target)) continue;
    const auto at = static_cast<int64_t>(origin.at);
    out.push_back({at, Json{{"path", std::move(path)}, {"made_at", at}}});
  }
  return out;
}

}  // namespace

Json template_guides_list(const platform::AppHandle& app) {
  Json out = Json::array();
  for (const TemplateEntry& entry : templates_all_kinds(app)) {
    Json record = template_record_json(entry);
    // Without a stored copy the three keys are left out altogether; with a copy that lacks them
    // they are present as null.
    if (const auto stored = template_guide_read(app, entry.id)) {
      const Json* guide = json::find(*stored, {"guide"});
      for (const char* key : {"purpose", "cadence", "naming"})
        record[key] = guide != nullptr && guide->is_object() ? member_or_null(*guide, key) : Json(nullptr);
    }
    out.push_back(std::move(record));
  }
  return out;
}

base::Result<Json> template_guide_get(const platform::AppHandle& app, std::string_view reference, bool fresh) {
  const TemplateEntry entry = BASE_TRY(template_find_by_reference(app, reference));
  Json guide = BASE_TRY(template_guide_fetch(app, entry, fresh));
  return Json{{"template", template_record_json(entry)}, {"guide", std::move(guide)}};
}

base::Result<Json> template_guide_for_file(const platform::AppHandle& app, std::string_view reference) {
  std::string kind;
  std::string target;
  // The kind and target worked out here must match the pair the origin was stored under. Whatever
  // is neither a "gdocs:" reference nor a local .pptx path is read as a Slides reference, so that
  // reader's error is the one reported for unknown text.
  if (reference.starts_with("gdocs:")) {
    kind = "docs";
    target = BASE_TRY(google::gdocs_document_id(reference));
  } else if (is_local_pptx_path(reference)) {
    kind = "pptx";
    // Resolved first, so a file reached through a link finds the origin stored under its real
    // path.
    target = path_display_canonical(reference);
  } else {
    kind = "slides";
    target = BASE_TRY(google::gslides_presentation_id(reference));
  }
  const auto origin = template_origin_find(app, kind, target);
  if (!origin) return Json(nullptr);
  // The origin can outlive its template; a failed lookup therefore gives null, not an error.
  const auto entry = template_find_by_reference(app, origin->template_id);
  if (!entry) return Json(nullptr);
  // Not passed on as an error: when the fetch fails the answer still names the template, with
  // "guide" null.
  auto guide = template_guide_fetch(app, *entry, false);
  bool changed = false;
  // A change is reported only on evidence: a hash was recorded with the copy, the template has a
  // file id, and its bytes can be hashed now. In all other cases the flag stays false, which also
  // covers "not known".
  if (kind == "pptx" && !origin->template_sha.empty() && !entry->file_id.empty()) {
    if (const auto fingerprint = pptx_template_fingerprint(app, entry->id))
      changed = *fingerprint != origin->template_sha;
  }
  return Json{{"template", template_record_json(*entry)},
              {"guide", guide ? std::move(*guide) : Json(nullptr)},
              {"made_with_guide_version", origin->guide_version},
              {"made_at", origin->at},
              {"template_changed_since_copy", changed}};
}

base::Result<Json> template_editions(const platform::AppHandle& app, std::string_view reference) {
  const TemplateEntry entry = BASE_TRY(template_find_by_reference(app, reference));
  std::set<std::string> seen_ids;
  std::vector<Edition> editions = server_editions(app, entry, seen_ids);
  std::vector<Edition> local = local_editions(app, entry, seen_ids);
  editions.insert(editions.end(), std::make_move_iterator(local.begin()), std::make_move_iterator(local.end()));
  // Stable, so editions with equal times keep the server's entries ahead of the local ones.
  std::ranges::stable_sort(editions, std::ranges::greater{}, &Edition::made_at);
  // Cut only after sorting: with 8 server and 6 local editions, the 4 oldest of the 14 are
  // dropped, whichever source they came from.
  if (editions.size() > kMaxEditions) editions.resize(kMaxEditions);
  Json list = Json::array();
  for (Edition& e : editions) list.push_back(std::move(e.record));
  return Json{{"template", template_record_json(entry)}, {"editions", std::move(list)}};
}

}  // namespace pelnor::templates
