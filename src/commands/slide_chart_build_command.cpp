/*
 * Runs a page's chart specification through a picture build and reads the chart document back out
 * of the resulting PNG. The registered command reads the `spec` argument and spawns a coroutine on
 * the Hub's async runtime, which supplies the real picture builder and answers the call once, with
 * the document or the error. The chain itself takes the builder as a parameter and stops at the
 * first stage that fails.
 */
#include "commands/slide_chart_build_command.h"

#include "app/hub_runtime.h"
#include "base/encode.h"
#include "documents/chart_png.h"
#include "mcp/tools/hub_calls.h"

namespace pelnor::commands {

namespace {

using base::json::Json;

base::Task<void> answer_slide_chart(std::shared_ptr<Invocation> call, Json spec) {
  base::Runtime& runtime = app::hub_runtime().async();
  ChartPictureBuild build = [&runtime](Json chart) { return mcp::tools::mcp_create_and_export_chart_png(runtime, std::move(chart)); };
  // `build` is passed by reference and lives in this coroutine's frame, so the chain has to be
  // awaited here rather than spawned on its own.
  base::Result<Json> document = co_await slide_chart_from_spec(std::move(spec), build);
  if (!document) {
    call->answer(base::fail(std::move(document).error()));
  } else {
    call->answer(Answer(std::move(*document)));
  }
}

}  // namespace

base::Task<base::Result<Json>> slide_chart_from_spec(Json spec, const ChartPictureBuild& build) {
  using Out = base::Result<Json>;
  if (!spec.is_object()) co_return Out(base::fail("chart: an object with type, categories and series"));
  base::Result<std::string> picture64 = co_await build(std::move(spec));
  if (!picture64) co_return Out(base::fail(std::move(picture64).error()));
  base::Result<std::string> picture = base::base64_decode_explained(*picture64);
  if (!picture) co_return Out(base::fail("The chart picture could not be read: " + picture.error()));
  base::Result<std::optional<std::string>> payload = documents::png_priv_payload(*picture);
  if (!payload) co_return Out(base::fail(std::move(payload).error()));
  // Two layers are unwrapped: the outer result is a failed read, the inner optional a picture
  // without a payload.
  if (!*payload) co_return Out(base::fail("The chart picture carries no chart data."));
  co_return documents::chart_payload_decode(**payload);
}

void register_slide_chart_from_spec_command(CommandTable& table) {
  table.add_deferred("slide_chart_from_spec", [](std::shared_ptr<Invocation> call) {
    base::Result<Json> spec = call->args().json("spec");
    if (!spec) {
      call->answer(base::fail(std::move(spec).error()));
      return;
    }
    app::hub_runtime().async().spawn(answer_slide_chart(call, std::move(*spec)), "slide_chart_from_spec");
  });
}

}  // namespace pelnor::commands
