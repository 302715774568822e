// The commands of the .pptx file target: the control panel's answers to an assistant's file
// tools (only a control panel's are taken) and the slide editors' chart pictures.
#include "app/hub_runtime.h"
#include "commands/table.h"
#include "commands/wrapper.h"
#include "pptx_file/target/mcp_editor.h"
#include "pptx_file/target/slide_charts.h"

namespace pelnor::commands {
namespace {

using pptx_file::target::ChartOp;

// Reads the optional list of chart operations. Absent and null both mean no operations, while one
// malformed item fails the whole list, so a caller never gets part of it.
base::Result<std::vector<ChartOp>> chart_ops_read(const std::optional<Json>& value) {
  std::vector<ChartOp> ops;
  if (!value || value->is_null()) return ops;
  if (!value->is_array()) return base::fail("invalid type: ops, expected a sequence");
  for (const Json& item : *value) {
    if (!item.is_object()) return base::fail("invalid type: ops, expected a sequence of {op, args} objects");
    auto op = item.find("op");
    if (op == item.end()) return base::fail("missing field `op`");
    if (!op->is_string()) return base::fail("invalid type: op, expected a string");
    // `args` may be left out and may be of any JSON type: {"op": "x"} becomes an operation "x"
    // with null args. Other keys of the item are ignored.
    auto args = item.find("args");
    ops.push_back(ChartOp{op->get<std::string>(), args == item.end() ? Json(nullptr) : *args});
  }
  return ops;
}

struct RenderArgs {
  Json chart_data;
  double width_pt = 0;
  double height_pt = 0;
  std::optional<std::string> chart_id;
  std::vector<ChartOp> ops;
};

// Reads the fields in a fixed order and stops at the first bad one, so a call with several bad
// arguments reports only the earliest.
base::Result<RenderArgs> render_args_read(const Args& args) {
  RenderArgs out;
  out.chart_data = BASE_TRY(args.json("chartData"));
  out.width_pt = BASE_TRY(args.number("widthPt"));
  out.height_pt = BASE_TRY(args.number("heightPt"));
  out.chart_id = BASE_TRY(args.optional_text("chartId"));
  out.ops = BASE_TRY(chart_ops_read(BASE_TRY(args.optional_json("ops"))));
  return out;
}

// The parameters are taken by value because the coroutine outlives the handler that starts it: its
// frame owns the arguments, and the shared pointer keeps the invocation alive until the answer is
// given. Each path answers exactly once.
base::Task<void> answer_slide_chart_render(std::shared_ptr<Invocation> call, RenderArgs args) {
  auto rendering = pptx_file::target::slide_chart_render_run(call->app(), std::move(args.chart_data), args.width_pt,
                                                             args.height_pt, std::move(args.chart_id),
                                                             std::move(args.ops));
  auto rendered = co_await std::move(rendering);
  if (!rendered) {
    call->answer(base::fail(std::move(rendered).error()));
  } else {
    call->answer(Answer(std::move(*rendered)));
  }
}

}  // namespace

void register_file_target_commands(CommandTable& table) {
  // This name and the argument read below have to match the entry in hub_window_wrappers, which
  // declares "requestId" as text and the reply as null.
  bind_wrapper(table, "mcp_editor_ack", [](WrappedCall& call) -> Outcome {
    pptx_file::target::mcp_editor_ack(call.window().label(), call.text("requestId"));
    return Answer(Json(nullptr));
  });
  bind_wrapper(table, "mcp_editor_reply", [](WrappedCall& call) -> Outcome {
    pptx_file::target::mcp_editor_reply(call.window().label(), call.text("requestId"), call.value("reply"));
    return Answer(Json(nullptr));
  });
  // A deferred handler returns nothing, so it must see to it that `call->answer` is reached.
  // Arguments are read before a task is started: bad ones are answered right here and nothing is
  // spawned.
  table.add_deferred("slide_chart_render", [](std::shared_ptr<Invocation> call) {
    auto args = render_args_read(call->args());
    if (!args) {
      call->answer(base::fail(std::move(args).error()));
      return;
    }
    // The task gets its own copy of the `call` pointer and takes over the arguments, so the
    // handler can return while the rendering goes on.
    app::hub_runtime().async().spawn(answer_slide_chart_render(call, std::move(*args)), "slide_chart_render");
  });
}

}  // namespace pelnor::commands
