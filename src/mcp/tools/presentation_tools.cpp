// inspect_presentation and open_presentation_preview: one Hub request each, the answer turned
// into a text report (or, for an inspection asked as "json", handed back as it came).
#include "base/json_member.h"
#include "base/text.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/presentation_reports.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

bool is_string(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  return v && v->is_string();
}


bool wants_json(const Json& arguments) {
  const Json* format = member(arguments, "format");
  return format && format->is_string() && format->get_ref<const std::string&>() == "json";
}

bool names_document(const Json& arguments) {
  if (is_string(arguments, "document_url")) return true;
  const Json* ref = member(arguments, "preview_ref");
  return ref && ref->is_string() && base::trim(ref->get_ref<const std::string&>()).starts_with("gdocs:");
}

Json file_inspect_body(const Json& arguments) {
  Json body = catalogue::tool_target_args(arguments);
  const Json* slides = member(arguments, "slides");
  body["slides"] = slides ? *slides : Json::array();
  const Json* thumbnails = member(arguments, "thumbnails");
  body["thumbnails"] = thumbnails && thumbnails->is_boolean() && thumbnails->get<bool>();
  if (const Json* shape = member(arguments, "image_shape"); shape && shape->is_string()) body["image_shape"] = *shape;
  return body;
}

// A "slide" that is a JSON integer of at least 0.
std::optional<Json> slide_argument(const Json& arguments) {
  const Json* slide = member(arguments, "slide");
  if (!slide) return std::nullopt;
  if (slide->is_number_unsigned()) return *slide;
  if (slide->is_number_integer() && slide->get<std::int64_t>() >= 0) return *slide;
  return std::nullopt;
}

}  // namespace

base::Task<ChartToolOutcome> tool_inspect_presentation(HubClient& hub, Json arguments) {
  const bool document = names_document(arguments);
  if (!document && !is_string(arguments, "file_path") && !is_string(arguments, "preview_ref") &&
      !is_string(arguments, "presentation_url")) {
    co_return tool_failure(
        "inspect_presentation needs file_path (an absolute path to a .pptx), preview_ref, or presentation_url (a "
        "Google Slides deck).");
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  const std::string route = document ? "/mcp/gdocs/inspect" : "/mcp/file/inspect";
  Json body = document ? tool_target_gdocs_args(arguments) : file_inspect_body(arguments);
  auto post = hub_post_json(hub, *port, route, std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return tool_failure(reply.error());
  if (wants_json(arguments)) co_return ChartToolOutcome{base::json::write(*reply, base::json::Style::pretty), false, {}};
  if (document) co_return ChartToolOutcome{gdocs_inspect_report(*reply), false, {}};
  ChartToolOutcome out;
  out.text = file_inspect_report(*reply, out.pictures);
  co_return out;
}

base::Task<ChartToolOutcome> tool_open_presentation_preview(HubClient& hub, Json arguments) {
  enum class Target { document, deck, file };
  Target target;
  Json body = Json::object();
  if (is_string(arguments, "document_url")) {
    target = Target::document;
    body["document_url"] = arguments["document_url"];
  } else if (is_string(arguments, "presentation_url")) {
    target = Target::deck;
    body["presentation_url"] = arguments["presentation_url"];
  } else if (is_string(arguments, "file_path")) {
    target = Target::file;
    body["file_path"] = arguments["file_path"];
  } else {
    co_return tool_failure(
        "file_path is required: an absolute path to a .pptx file (or presentation_url for a Google Slides deck).");
  }
  if (target != Target::document) {
    if (auto slide = slide_argument(arguments)) body["slide"] = std::move(*slide);
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  auto post = hub_post_json(hub, *port, "/mcp/presentation_preview", body);
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return tool_failure(reply.error());
  switch (target) {
    case Target::document:
      co_return ChartToolOutcome{document_preview_text(*reply), false, {}};
    case Target::deck:
      co_return ChartToolOutcome{deck_preview_text(*reply), false, {}};
    case Target::file:
      break;
  }
  co_return ChartToolOutcome{file_preview_text(*reply, body["file_path"].get<std::string>()), false, {}};
}

}  // namespace pelnor::mcp::tools
