/*
 * Sends template changes to the account service and then has the sharing sync refresh the local
 * store, which this code itself only reads. A move first checks the edit right in the store, then
 * goes through the patch function, which adds the stored version so that the service can notice a
 * conflicting change. Failures come back as messages for the user.
 */
#include "templates/shared_templates_remote.h"

#include <algorithm>

#include "account/hub_request.h"
#include "base/text.h"
#include "templates/google_template_hooks.h"
#include "templates/template_edit_rights.h"
#include "templates/template_store.h"

namespace pelnor::templates {

using base::json::Json;

base::Result<SpaceRef> json_read(base::json::Source& in, base::json::Tag<SpaceRef>) {
  static const auto record =
      base::json::Record<SpaceRef>("SpaceRef").required("type", &SpaceRef::type).required("id", &SpaceRef::id);
  return record.read(in);
}

namespace {

constexpr std::string_view kTemplatesRoute = "/api/document-templates";

// Built in place: g++ 12 warns falsely about the temporaries of a chain of + here.
std::string shared_templates_remote_template_route(std::string_view id) {
  // The id "a/b" gives "/api/document-templates/a%2Fb", so a slash in an id adds no path segment.
  std::string route(kTemplatesRoute);
  route += '/';
  route += base::percent_encode(id);
  return route;
}

Json space_json(const SpaceRef& space) { return Json{{"type", space.type}, {"id", space.id}}; }

void sync(const platform::AppHandle& app) { google_template_hooks().sharing_sync_and_notify(app); }

}  // namespace

base::Result<std::string> document_template_register_remote(const platform::AppHandle& app, std::string_view kind,
                                                            std::string_view name, std::string_view file_id,
                                                            std::string_view url,
                                                            const std::optional<SpaceRef>& space, bool via_agent) {
  Json body{{"kind", std::string(kind)}, {"name", std::string(name)}, {"file_id", std::string(file_id)},
            {"url", std::string(url)}};
  if (space) body["space"] = space_json(*space);
  auto reply = account::hub_request(app, "POST", kTemplatesRoute, body, via_agent);
  if (!reply) return base::fail(account::hub_error_message(reply.error()));
  sync(app);
  const Json* id = base::json::find(*reply, {"data", "id"});
  // The service has accepted the template by now, so a reply without a text id still counts as
  // success and gives an empty string.
  return id != nullptr && id->is_string() ? id->get<std::string>() : std::string();
}

base::Status document_template_patch_remote(const platform::AppHandle& app, std::string_view id, Json body) {
  // Read before the request, so it is the version the user's change was based on. With 5 stored,
  // {"space": ...} is sent with "version": 5, replacing any version the caller put in; for 0 the
  // key is not added.
  if (const std::uint64_t version = document_template_version(app, id); version != 0) body["version"] = version;
  auto reply = account::hub_call(app, "PATCH", shared_templates_remote_template_route(id), body);
  // A refused change runs the sync too, so that the store holds the service's current version.
  sync(app);
  if (reply) return {};
  // The error is plain text here, so a conflict is recognised by its leading "409", before
  // hub_error_message rewords the other errors.
  if (reply.error().starts_with("409")) return base::fail(std::string(kTemplateChangedElsewhere));
  return base::fail(account::hub_error_message(reply.error()));
}

base::Status document_template_delete_remote(const platform::AppHandle& app, std::string_view id, bool via_agent) {
  auto reply = account::hub_request(app, "DELETE", shared_templates_remote_template_route(id), std::nullopt, via_agent);
  if (!reply) return base::fail(account::hub_error_message(reply.error()));
  sync(app);
  return {};
}

std::uint64_t document_template_version(const platform::AppHandle& app, std::string_view id) {
  const auto lists = template_store(app).load();
  if (!lists) return 0;
  // Slides before Docs, as in template_space_edit_check, so that a move checks and versions the
  // same record if both lists hold the id.
  for (const auto* list : {&lists->slides, &lists->docs}) {
    auto it = std::ranges::find(*list, id, &GoogleTemplate::id);
    if (it != list->end()) return it->version;
  }
  return 0;
}

base::Status document_template_copy_to(const platform::AppHandle& app, std::string_view id,
                                       const std::optional<SpaceRef>& space, const std::optional<std::string>& name,
                                       bool via_agent) {
  // Starts as an object so that a copy with neither space nor name sends {} and not null.
  Json body = Json::object();
  if (space) body["space"] = space_json(*space);
  if (name) {
    const std::string_view trimmed = base::trim(*name);
    // A name of blanks only is left out, as if none had been given.
    if (!trimmed.empty()) body["name"] = std::string(trimmed);
  }
  auto reply = account::hub_request(app, "POST", shared_templates_remote_template_route(id) + "/copy", body, via_agent);
  if (!reply) return base::fail(account::hub_error_message(reply.error()));
  sync(app);
  return {};
}

base::Status document_template_move(const platform::AppHandle& app, std::string_view id, const SpaceRef& space) {
  // A shared template the user may not edit has already failed in this call. An empty result means
  // the user's own template or an unknown id, and both get the same message.
  const auto current = BASE_TRY(template_space_edit_check(app, id));
  if (!current) return base::fail(std::string(kTemplateOnlyLocal));
  return document_template_patch_remote(app, id, Json{{"space", space_json(space)}});
}

}  // namespace pelnor::templates
