// The commands of chart windows: opening charts in new windows, the boot hand-over, saving and
// exporting pictures, and the chart page's reports. Values the native side supplies (calling
// window, state) are taken before the arguments, in the order each row gives.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "projects/presentations_state.h"
#include "windows/app_state.h"
#include "windows/chart_open.h"
#include "windows/chart_reports.h"
#include "windows/chart_save.h"

namespace pelnor::commands {

namespace {

// No text becomes a JSON null, while an empty text stays "", so the page can tell the two apart.
Answer optional_answer(std::optional<std::string> text) { return text ? Json(std::move(*text)) : Json(nullptr); }

// Handed to both save commands as a callback. The result is dropped on purpose of the cast, so a
// failure to update the recent list does not reach the save's own answer.
void touch_recent(const std::string& path) { (void)projects::recent_presentations_touch(path); }

void register_chart_opening(CommandTable& table) {
  table.add("open_chart_in_new_window", CommandKind::Async, [](Invocation& call) -> Outcome {
    return optional_answer(BASE_TRY(windows::open_chart_in_new_window(call.app())));
  });
  table.add("create_chart_window", CommandKind::Async, [](Invocation& call) -> Outcome {
    Json chart_data = BASE_TRY(call.args().json("chartData"));
    // Missing or null stays an empty optional, distinct from an explicit false, and
    // create_chart_window receives that difference.
    auto use_defaults = BASE_TRY(call.args().optional_boolean("useChartDefaults"));
    return Answer(Json(BASE_TRY(windows::create_chart_window(call.app(), std::move(chart_data), use_defaults))));
  });
  table.add("create_new_chart_window", CommandKind::Async, [](Invocation& call) -> Outcome {
    return Answer(Json(BASE_TRY(windows::create_new_chart_window(call.app()))));
  });
  table.add("open_chart_dropped_path", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string path = BASE_TRY(call.args().text("path"));
    return Answer(Json(BASE_TRY(windows::open_chart_dropped_path(call.app(), path))));
  });
  table.add("open_chart_from_bytes", CommandKind::Async, [](Invocation& call) -> Outcome {
    // The page sends a JSON array of integers, not a bytes payload, which the reader refuses. In
    // [1, 2, 256] the last element fails the range check, and the handler returns before any
    // window is opened.
    const std::string bytes = BASE_TRY(call.args().bytes("bytes"));
    return Answer(Json(BASE_TRY(windows::open_chart_from_bytes(call.app(), bytes))));
  });
}

void register_chart_pictures(CommandTable& table) {
  table.add("open_chart_file", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto chart = BASE_TRY(windows::open_chart_file(call.app()));
    // Having no chart is a successful answer of null; real failures have already left through
    // BASE_TRY on the line above.
    return Answer(chart ? std::move(*chart) : Json(nullptr));
  });
  table.add("export_chart_svg", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string svg = BASE_TRY(call.args().text("svgData"));
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    // The inner BASE_TRY leaves the handler with the error, so the Json is built only from a
    // successful result.
    return Answer(Json(BASE_TRY(windows::export_chart_svg(svg, std::move(file_path)))));
  });
  table.add("export_chart_png", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string png = BASE_TRY(call.args().text("pngBase64"));
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    return Answer(Json(BASE_TRY(windows::export_chart_png(png, std::move(file_path)))));
  });
  table.add("save_chart_as", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    // The label comes from the calling window and not from an argument, so a page cannot name
    // another window to save for.
    auto window = BASE_TRY(call.window());
    const std::string png = BASE_TRY(call.args().text("pngBase64"));
    return optional_answer(BASE_TRY(windows::save_chart_as(call.app(), *state, window.label(), png, touch_recent)));
  });
  table.add("save_chart", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    auto window = BASE_TRY(call.window());
    const std::string png = BASE_TRY(call.args().text("pngBase64"));
    // A missing or null filePath is passed on as nothing and is not an error here, so save_chart
    // has to handle a call without a path.
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    return optional_answer(
        BASE_TRY(windows::save_chart(call.app(), *state, window.label(), png, std::move(file_path), touch_recent)));
  });
}

void register_chart_reports(CommandTable& table) {
  // Bound with bind_wrapper and not table.add: this handler uses state and window without
  // unwrapping them through BASE_TRY, so it relies on the binding to have them ready.
  bind_wrapper(table, "get_window_boot", [](WrappedCall& call) -> Outcome {
    return Answer(BASE_TRY(windows::get_window_boot(*call.state<windows::AppState>(), call.window().label())));
  });
  table.add("patch_window_state", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    auto window = BASE_TRY(call.window());
    auto file_path = BASE_TRY(call.args().optional_text("filePath"));
    // isDirty is the one required argument of the three. All are read before patch_window_state
    // runs, so a bad title cannot leave the path or the dirty flag already changed.
    const bool dirty = BASE_TRY(call.args().boolean("isDirty"));
    auto title = BASE_TRY(call.args().optional_text("title"));
    BASE_TRY_VOID(windows::patch_window_state(call.app(), *state, window.label(), std::move(file_path), dirty, title));
    return Answer(Json(nullptr));
  });
  table.add("report_mcp_op_result", CommandKind::Sync, [](Invocation& call) -> Outcome {
    // Here the window is taken before the state, the reverse of the other reports; swapping the
    // two lines changes which error the page gets when both are unavailable.
    auto window = BASE_TRY(call.window());
    auto state = BASE_TRY(call.state<windows::AppState>());
    const std::string request_id = BASE_TRY(call.args().text("requestId"));
    // The result is filled completely before it is reported. A malformed field, such as
    // resizeWidth sent as the string "640", ends the handler with an argument error and the report
    // is not delivered. Only requestId and ok must be present; a null in the other fields reads as
    // absent.
    windows::WindowOpResult result;
    result.ok = BASE_TRY(call.args().boolean("ok"));
    result.error = BASE_TRY(call.args().optional_text("error"));
    result.resize_width = BASE_TRY(call.args().optional_number("resizeWidth"));
    result.resize_height = BASE_TRY(call.args().optional_number("resizeHeight"));
    result.details = BASE_TRY(call.args().optional_json("details"));
    BASE_TRY_VOID(windows::report_mcp_op_result(call.app(), *state, window.label(), request_id, std::move(result)));
    return Answer(Json(nullptr));
  });
  table.add("report_mcp_export_result", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    // Taken so that a report counts only from the window the export was sent to.
    auto window = BASE_TRY(call.window());
    const std::string request_id = BASE_TRY(call.args().text("requestId"));
    windows::WindowExportResult result;
    result.png_path = BASE_TRY(call.args().optional_text("pngPath"));
    // The export sizes are whole unsigned numbers, so 640.5 or -1 is refused, unlike the resize
    // sizes of report_mcp_op_result, which are read as doubles and accept both.
    result.width = BASE_TRY(call.args().optional_u32("width"));
    result.height = BASE_TRY(call.args().optional_u32("height"));
    result.canvas_width = BASE_TRY(call.args().optional_u32("canvasWidth"));
    result.canvas_height = BASE_TRY(call.args().optional_u32("canvasHeight"));
    result.error = BASE_TRY(call.args().optional_text("error"));
    // Nothing here demands that pngPath, error or refused be set, or that only one of them is; the
    // combination is passed on as the page sent it.
    result.refused = BASE_TRY(call.args().optional_text("refused"));
    BASE_TRY_VOID(windows::report_mcp_export_result(*state, window.label(), request_id, std::move(result)));
    return Answer(Json(nullptr));
  });
  table.add("report_close_save_result", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    auto window = BASE_TRY(call.window());
    // Only a JSON boolean is accepted: 1 or "true" gives an argument error, and no outcome is
    // reported for the close.
    const bool saved = BASE_TRY(call.args().boolean("saved"));
    BASE_TRY_VOID(windows::report_close_save_result(call.app(), *state, window.label(), saved));
    return Answer(Json(nullptr));
  });
  table.add("report_mcp_chart_ready", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    auto window = BASE_TRY(call.window());
    const bool ready = BASE_TRY(call.args().boolean("ready"));
    BASE_TRY_VOID(windows::report_mcp_chart_ready(*state, window.label(), ready));
    return Answer(Json(nullptr));
  });
  table.add("report_mcp_chart_data", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(call.state<windows::AppState>());
    auto window = BASE_TRY(call.window());
    // The key must be present, but its value may be anything, null included, and is moved on
    // without a check of its shape.
    Json chart_data = BASE_TRY(call.args().json("chartData"));
    BASE_TRY_VOID(windows::report_mcp_chart_data(*state, window.label(), std::move(chart_data)));
    return Answer(Json(nullptr));
  });
}

}  // namespace

// The only function here visible to other source files; the three groups sit in the unnamed
// namespace, so a command added to one of them is registered through this call.
void register_chart_window_commands(CommandTable& table) {
  register_chart_opening(table);
  register_chart_pictures(table);
  register_chart_reports(table);
}

}  // namespace pelnor::commands
