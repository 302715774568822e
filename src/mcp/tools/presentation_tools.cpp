// inspect_presentation and open_presentation_preview: one Hub request each, the answer turned
// into a text report (or, for an inspection asked as "json", handed back as it came).
#include <algorithm>

#include "base/json_member.h"
#include "base/text.h"
#include "base/text_join.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/presentation_reports.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

using base::json::member;

// A member of another type, such as null or a number, counts as not given, so choosing a target
// moves on to the next candidate.
bool is_string(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  return v && v->is_string();
}


// The match is exact: "JSON" or a non-string value selects the text report.
bool wants_json(const Json& arguments) {
  const Json* format = member(arguments, "format");
  return format && format->is_string() && format->get_ref<const std::string&>() == "json";
}

// A string "document_url" decides at once, even beside a "file_path". A "preview_ref" counts only
// by its prefix, tested after trimming, so " gdocs:x" still names a document.
bool names_document(const Json& arguments) {
  if (is_string(arguments, "document_url")) return true;
  const Json* ref = member(arguments, "preview_ref");
  return ref && ref->is_string() && base::trim(ref->get_ref<const std::string&>()).starts_with("gdocs:");
}

// Adds the inspection options to the target arguments. "slides" and "thumbnails" are in the body
// whatever the caller sent: a missing filter becomes an empty array, and anything but the boolean
// true becomes false. "image_shape" is passed on only as a string.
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
  // A value such as -1, 2.0 or "2" gives nothing rather than an error, and the preview request
  // then goes out without a slide.
  const Json* slide = member(arguments, "slide");
  if (!slide) return std::nullopt;
  if (slide->is_number_unsigned()) return *slide;
  if (slide->is_number_integer() && slide->get<std::int64_t>() >= 0) return *slide;
  return std::nullopt;
}

// A slide filter holds slide numbers, each from 1: otherwise the refusal, naming the entry (the
// argument check types the entries and leaves their bounds to the tool).
std::optional<std::string> slide_filter_refusal(const Json& arguments) {
  const Json* slides = member(arguments, "slides");
  if (!slides || !slides->is_array()) return std::nullopt;
  for (std::size_t i = 0; i < slides->size(); ++i) {
    const Json& n = (*slides)[i];
    // Signed and unsigned integers are tested apart, so that a very large unsigned number is never
    // read as signed. For [2, 0] the 2 passes here, and 0 fails both tests and is refused as
    // "slides[1]".
    if (n.is_number_unsigned() && n.get<std::uint64_t>() >= 1) continue;
    if (n.is_number_integer() && n.get<std::int64_t>() >= 1) continue;
    return "[inspect_presentation] argument \"slides[" + std::to_string(i) +
           "]\" must be a slide number (1 or more), received " + base::json::write(n) + ".";
  }
  return std::nullopt;
}

// The numbers of the filter that no slide of the deck has (the Hub passes over them), in the
// filter's order, each once; nothing when the reply does not say how many slides there are.
std::vector<std::uint64_t> slides_past_end(const Json& arguments, const Json& reply) {
  // With a filter of [9, 2, 7, 9] and a "slide_count" of 5 the result is [9, 7].
  std::vector<std::uint64_t> past;
  const Json* slides = member(arguments, "slides");
  const Json* count = member(reply, "slide_count");
  if (!slides || !slides->is_array() || !count || !count->is_number_unsigned()) return past;
  for (const Json& n : *slides) {
    if (!n.is_number_unsigned()) continue;
    const std::uint64_t k = n.get<std::uint64_t>();
    // A linear search of the result drops repeats without sorting, which keeps the filter's order.
    if (k > count->get<std::uint64_t>() && std::ranges::find(past, k) == past.end()) past.push_back(k);
  }
  return past;
}

// Expects at least one number in `past`. A count of 5 with [9, 7] reads "the presentation has 5
// slides; there are no slides 9, 7."
std::string past_end_text(std::uint64_t count, const std::vector<std::uint64_t>& past) {
  std::vector<std::string> numbers;
  for (std::uint64_t k : past) numbers.push_back(std::to_string(k));
  return "the presentation has " + std::to_string(count) + (count == 1 ? " slide" : " slides") +
         (past.size() == 1 ? "; there is no slide " : "; there are no slides ") + base::join(numbers, ", ") + ".";
}

}  // namespace

// Arguments are checked before the Hub is started, so a bad call costs no request. `arguments` is
// held by value because it is read again after the awaits; `hub` is a reference and must outlive
// the task.
base::Task<ChartToolOutcome> tool_inspect_presentation(HubClient& hub, Json arguments) {
  const bool document = names_document(arguments);
  if (!document && !is_string(arguments, "file_path") && !is_string(arguments, "preview_ref") &&
      !is_string(arguments, "presentation_url")) {
    co_return tool_failure(
        "inspect_presentation needs file_path (an absolute path to a .pptx), preview_ref, or presentation_url (a "
        "Google Slides deck).");
  }
  // The slide filter concerns only files and decks; for a document it is not checked.
  if (!document) {
    if (auto refused = slide_filter_refusal(arguments)) co_return tool_failure(std::move(*refused));
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  // Route and body follow the same flag and must stay paired, since each route has its own
  // argument builder.
  const std::string route = document ? "/mcp/gdocs/inspect" : "/mcp/file/inspect";
  Json body = document ? tool_target_gdocs_args(arguments) : file_inspect_body(arguments);
  auto post = hub_post_json(hub, *port, route, std::move(body));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return tool_failure(reply.error());
  // Documents finish here, so everything below deals with a file or deck reply.
  if (document) {
    if (wants_json(arguments)) co_return ChartToolOutcome{base::json::write(*reply, base::json::Style::pretty), false, {}};
    co_return ChartToolOutcome{gdocs_inspect_report(*reply), false, {}};
  }
  // A filter of which no number is a slide of the deck is an error; one that is partly past the
  // deck's end lists the slides it names and says which it did not find.
  const std::vector<std::uint64_t> past = slides_past_end(arguments, *reply);
  std::optional<std::string> past_note;
  if (!past.empty()) {
    // "slide_count" can be read without a check: `past` is non-empty only when the reply held it
    // as an unsigned number.
    past_note = past_end_text((*reply)["slide_count"].get<std::uint64_t>(), past);
    const Json* listed = member(*reply, "slides");
    // What the reply lists decides the outcome. On a deck of 5, a filter of [9] with no slides
    // listed is refused, while [2, 9] with slide 2 listed goes on and carries the note.
    if (!listed || !listed->is_array() || listed->empty()) co_return tool_failure("refused: " + *past_note);
  }
  ChartToolOutcome out;
  // Built even when JSON was asked for, because this call is also what fills `out.pictures`; the
  // text is then discarded.
  std::string report = file_inspect_report(*reply, out.pictures);
  if (wants_json(arguments)) {
    if (past_note) {
      // A string note already in the reply is kept and the new one follows after a space; a note
      // of any other type is replaced.
      const auto note = base::json::string_member(*reply, "note");
      (*reply)["note"] = note ? *note + " " + *past_note : *past_note;
    }
    out.text = base::json::write(*reply, base::json::Style::pretty);
  } else {
    out.text = std::move(report);
    // The text form gets a line of its own, after any "note: " line the report took from the
    // reply.
    if (past_note) out.text += "\nnote: " + *past_note;
  }
  co_return out;
}

// The first string among "document_url", "presentation_url" and "file_path" wins, and only that
// one is sent. The choice is kept in `target`, because the reply is worded differently for each.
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
  // A slide number means nothing for a document, so it is left out of that request.
  if (target != Target::document) {
    if (auto slide = slide_argument(arguments)) body["slide"] = std::move(*slide);
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  // `body` is passed without a move, since the file case reads its "file_path" again after the
  // reply.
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
  // Reached only for a file, where `body` holds a string "file_path"; the other two targets have
  // returned inside the switch.
  co_return ChartToolOutcome{file_preview_text(*reply, body["file_path"].get<std::string>()), false, {}};
}

}  // namespace pelnor::mcp::tools
