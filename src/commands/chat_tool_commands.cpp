/*
 * Two page commands are turned into in-process tool calls here. A handler reads its arguments
 * first and answers at once when one can't be read; otherwise it hands the call and a closure to
 * `spawn_answer`, whose task on the Hub runtime awaits the coroutine and gives its text or error
 * as the answer. Past the argument reading, the handler must not answer as well, since the task
 * does.
 */
#include "commands/chat_tool_commands.h"

#include "app/hub_runtime.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/hub_calls.h"

namespace pelnor::commands {

namespace {

using base::json::Json;
using TextOutcome = base::Result<std::string>;

// The handler returns before the tool has finished, so the task shares ownership of the call. The
// inner lambda takes `call` and `run` as parameters instead of captures: parameters are moved into
// the coroutine frame, while captures would die with the temporary closure once the spawn
// statement ends.
template <class Run>
void spawn_answer(std::shared_ptr<Invocation> call, Run run, const char* tag) {
  base::Runtime& runtime = app::hub_runtime().async();
  runtime.spawn(
      [](std::shared_ptr<Invocation> call, Run run) -> base::Task<void> {
        // Called once only: the closures passed in move their captured values out.
        auto pending = run();
        TextOutcome text = co_await std::move(pending);
        if (!text) {
          call->answer(base::fail(std::move(text).error()));
        } else {
          call->answer(Answer(Json(std::move(*text))));
        }
      }(std::move(call), std::move(run)),
      tag);
}

}  // namespace

base::Task<TextOutcome> chat_chart_png(base::Runtime& runtime, Json spec) {
  auto build = mcp::tools::mcp_create_and_export_chart_png(runtime, std::move(spec));
  co_return co_await std::move(build);
}

base::Task<TextOutcome> google_chat_tool(base::Runtime& runtime, std::string preview_ref, std::string tool,
                                         std::optional<Json> args) {
  if (!preview_ref.starts_with("gdocs:") && !preview_ref.starts_with("gslides:")) {
    co_return TextOutcome(base::fail("Not a Google file."));
  }
  // Absent arguments, or a value such as an array or null, become an empty object, so the keyed
  // steps below have an object to work on.
  Json arguments = args && args->is_object() ? std::move(*args) : Json::object();
  // The file is chosen by `preview_ref` alone. For example, {"document_url": X, "slide": 2} goes
  // on as {"slide": 2}.
  for (const char* key : {"file_path", "presentation_url", "document_url", "show"}) arguments.erase(key);
  // These three names are rewritten into another tool call, the two presentation names go through
  // unchanged, and another name, say "read_document", fails with "Unknown tool read_document".
  if (tool == "read_slides" || tool == "render_slide" || tool == "edit_slides") {
    base::Result<mcp::catalogue::ToolCall> translated = mcp::catalogue::gslides_file_tool_translate(tool, arguments);
    if (!translated) co_return TextOutcome(base::fail(translated.error()));
    tool = std::move(translated->tool);
    arguments = std::move(translated->arguments);
  } else if (tool != "inspect_presentation" && tool != "update_presentation") {
    co_return TextOutcome(base::fail("Unknown tool " + tool));
  }
  // Set after the translation, which replaces the arguments as a whole; it also overwrites a
  // `preview_ref` the caller sent.
  arguments["preview_ref"] = std::move(preview_ref);
  auto call = mcp::tools::mcp_call_tool_for_hub(runtime, std::move(tool), std::move(arguments));
  mcp::tools::HubToolResult result = co_await std::move(call);
  if (result.is_error) co_return TextOutcome(base::fail(std::move(result.text)));
  co_return std::move(result.text);
}

void register_chat_tool_commands(CommandTable& table) {
  table.add_deferred("chat_chart_png", [](std::shared_ptr<Invocation> call) {
    base::Result<Json> spec = call->args().json("spec");
    if (!spec) {
      call->answer(base::fail(std::move(spec).error()));
      return;
    }
    spawn_answer(
        call, [spec = std::move(*spec)]() mutable { return chat_chart_png(app::hub_runtime().async(), std::move(spec)); },
        "chat_chart_png");
  });
  table.add_deferred("google_chat_tool", [](std::shared_ptr<Invocation> call) {
    struct Request {
      std::string preview_ref;
      std::string tool;
      std::optional<Json> args;
    };
    // BASE_TRY returns from the function around it. The handler returns nothing, so this lambda
    // gives the error a place to go, and one branch below answers for all three arguments.
    auto read = [&call]() -> base::Result<Request> {
      std::string preview_ref = BASE_TRY(call->args().text("previewRef"));
      std::string tool = BASE_TRY(call->args().text("tool"));
      std::optional<Json> args = BASE_TRY(call->args().optional_json("args"));
      return Request{std::move(preview_ref), std::move(tool), std::move(args)};
    };
    base::Result<Request> request = read();
    if (!request) {
      call->answer(base::fail(std::move(request).error()));
      return;
    }
    spawn_answer(
        call,
        [r = std::move(*request)]() mutable {
          return google_chat_tool(app::hub_runtime().async(), std::move(r.preview_ref), std::move(r.tool),
                                  std::move(r.args));
        },
        "google_chat_tool");
  });
}

}  // namespace pelnor::commands
