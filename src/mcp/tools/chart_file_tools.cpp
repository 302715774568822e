// export_chart_svg, save_chart, save_chart_as and close_chart: one request each to the Hub,
// and the text an assistant reads from the reply.
#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "base/json_member.h"
#include "base/text.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/export_failure.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"
#include "mcp/tools/write_report.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// SVG longer than this (in bytes) is not put inline.
constexpr std::uint64_t kInlineSvgCap = 200000;

using base::json::member;

// {"window_label"} plus "file_path" when the argument is a text.
Json window_body(const std::string& chart_ref, const Json& arguments, bool with_file_path) {
  Json body = Json::object();
  body["window_label"] = chart_ref;
  if (with_file_path) {
    // A missing or non-text "file_path" is left out without an error, so the Hub then receives
    // "window_label" alone.
    if (auto path = base::json::string_member(arguments, "file_path")) body["file_path"] = *path;
  }
  return body;
}

// The SVG text for inlining, or the note that says why it is not inline. The size is taken
// before reading, so a file over the cap is never read.
std::string inline_svg_tail(const std::string& svg_path) {
  std::error_code ec;
  // The error_code overload reports a failure through `ec` instead of throwing, and then returns
  // the largest uintmax_t. `ec` therefore has to be tested before the size; otherwise a missing
  // file would be reported as one over the cap.
  const std::uintmax_t size = std::filesystem::file_size(svg_path, ec);
  std::optional<std::string> problem;
  if (ec) {
    problem = ec.message();
  } else if (size > kInlineSvgCap) {
    // The cap itself is still allowed: 200000 bytes go inline, 200001 give this note.
    return "\nsvg_inline: false\nnote: SVG is " + std::to_string(size) + " chars (> " + std::to_string(kInlineSvgCap) +
           " cap); read svg_path instead.";
  }
  if (!problem) {
    // The read is bounded again because the file can grow after its size was taken. Error 0 stands
    // for that case here; other values are turned into a read error text.
    auto bytes = base::read_file_bounded(svg_path, kInlineSvgCap);
    if (!bytes) {
      problem = bytes.error() == 0 ? std::string("file grew past the inline cap") : base::file_read_error_text(bytes.error());
    } else if (!base::is_valid_utf8(*bytes)) {
      problem = "stream did not contain valid UTF-8";
    } else {
      return "\nsvg_inline: true\n---\n" + *bytes;
    }
  }
  // Every path that gets here has set `problem`, either from the size query or from the read, so
  // it can be dereferenced.
  return "\nsvg_inline: false\nnote: could not read svg for inline (" + *problem + "); read svg_path instead.";
}

// What a tool body needs once the shared steps have passed: the checked chart reference and the
// port for its request.
struct Prelude {
  std::string chart_ref;
  std::uint16_t port = 0;
};

// The shared first steps: "chart_ref", the browser-extension refusal when `refuse_ce_as` names
// a tool, and the Hub running.
base::Task<base::Result<Prelude>> prelude(HubClient& hub, const Json& arguments, std::string_view refuse_ce_as) {
  // The argument checks come before the Hub is involved, so a bad call fails without needing it.
  // `arguments` is held by reference across the wait below; the callers await this at once and
  // keep the Json in their own frame, which keeps it alive.
  base::Result<std::string> chart_ref = tool_require_chart_ref(arguments);
  if (!chart_ref) co_return base::Result<Prelude>(base::fail(chart_ref.error()));
  if (!refuse_ce_as.empty()) {
    if (auto refused = catalogue::reject_ce_session_ref(*chart_ref, refuse_ce_as)) {
      co_return base::Result<Prelude>(base::fail(*refused));
    }
  }
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return base::Result<Prelude>(base::fail(port.error()));
  co_return Prelude{std::move(*chart_ref), *port};
}

}  // namespace

// The path from the reply is used in two forms: escaped in the answer's text, and as received for
// opening the file.
base::Task<ChartToolOutcome> tool_export_svg(HubClient& hub, Json arguments) {
  base::Result<Prelude> start = co_await prelude(hub, arguments, "export_chart_svg");
  if (!start) co_return tool_failure(start.error());
  auto request = hub_post_json(hub, start->port, "/mcp/export_svg", window_body(start->chart_ref, arguments, true));
  base::Result<Json> reply = co_await std::move(request);
  // A failed export goes through its own text helper together with the chart reference, while
  // save_chart_as and close_chart pass the Hub's error on as it is.
  if (!reply) co_return tool_failure(tool_export_timeout_text(start->chart_ref, reply.error()));
  const std::string svg_path = base::json::string_member(*reply, "svg_path").value_or("");
  std::string text = "chart_ref: " + start->chart_ref + "\nstatus: exported\nsvg_path: " + base::escape_control_chars(svg_path);
  const Json* want_inline = member(arguments, "inline");
  // Inlining needs the JSON boolean true; the text "true" or the number 1 leaves the answer at the
  // path. A problem with the inline read does not turn the export into a failure, it just changes
  // the tail.
  if (want_inline && want_inline->is_boolean() && want_inline->get<bool>()) text += inline_svg_tail(svg_path);
  co_return tool_success(std::move(text));
}

// The order matters: checks and the Hub first, then begin_write, then the request. A call
// cancelled before begin_write ends with the cancelled text and sends no save.
base::Task<ChartToolOutcome> tool_save_chart(HubClient& hub, Json arguments) {
  base::Result<Prelude> start = co_await prelude(hub, arguments, "save_chart");
  if (!start) co_return tool_failure(start.error());
  // A cancellation that comes after this point no longer stops the call: the save is answered.
  if (!hub.begin_write()) co_return tool_failure(std::string(kCallCancelledText));
  auto request = hub_post_write(hub, start->port, "/mcp/save", window_body(start->chart_ref, arguments, true),
                                kHubRequestTimeout);
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) {
    // A failed reply does not by itself tell whether the save took place, so the text asks for a
    // look at the file or deck before another attempt.
    co_return tool_failure(hub_write_failure_text(
        "/mcp/save", reply.error(),
        "look at the file, or for a chart in a deck at the deck with inspect_presentation, before saving again"));
  }
  std::string text = "chart_ref: " + start->chart_ref;
  // A reply with "result" is described by its write report alone. The "status" and "png_path"
  // lines below belong to replies without it, where a missing status reads as "saved".
  if (reply->is_object() && reply->contains("result")) {
    for (const std::string& line : tool_write_report(reply->at("result"))) text += "\n" + line;
    co_return tool_success(std::move(text));
  }
  text += "\nstatus: " + base::json::string_member(*reply, "status").value_or("saved");
  if (auto png = base::json::string_member(*reply, "png_path")) text += "\npng_path: " + base::escape_control_chars(*png);
  co_return tool_success(std::move(text));
}

// A "file_path" argument is not forwarded here. The reply's content is not read either, so success
// says that the request was accepted, not that a file was written.
base::Task<ChartToolOutcome> tool_save_chart_as(HubClient& hub, Json arguments) {
  base::Result<Prelude> start = co_await prelude(hub, arguments, "save_chart_as");
  if (!start) co_return tool_failure(start.error());
  auto request = hub_post_json(hub, start->port, "/mcp/save_as", window_body(start->chart_ref, arguments, false));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return tool_failure(reply.error());
  co_return tool_success("chart_ref: " + start->chart_ref + "\nstatus: save-as-triggered");
}

base::Task<ChartToolOutcome> tool_close_chart(HubClient& hub, Json arguments) {
  // The empty tool name skips the browser-extension refusal, so such a reference can be closed
  // here although the three other tools refuse it.
  base::Result<Prelude> start = co_await prelude(hub, arguments, "");
  if (!start) co_return tool_failure(start.error());
  auto request = hub_post_json(hub, start->port, "/mcp/close", window_body(start->chart_ref, arguments, false));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return tool_failure(reply.error());
  // A reply without a "surface" text gives an empty string, which matches neither surface below
  // and so ends as "closed".
  const std::string surface = base::json::string_member(*reply, "surface").value_or("");
  // The window (or session) closed; its unsaved changes were not kept.
  std::string status = "closed";
  if (surface == "gslides" || surface == "pptx_file") {
    // For these two surfaces the status depends on the reply: "discarded_session" must be boolean
    // true, and false, missing or another type all mean that nothing was open.
    const Json* discarded = member(*reply, "discarded_session");
    status = discarded && discarded->is_boolean() && discarded->get<bool>()
                 ? "discarded (the presentation keeps its last written version)"
                 : "nothing open to discard";
  }
  co_return tool_success("chart_ref: " + start->chart_ref + "\nstatus: " + status);
}

}  // namespace pelnor::mcp::tools
