#pragma once
// Charts of Google Slides decks opened in hidden chart windows (sessions), named by their gslides
// chart reference: finding the picture a reference names in a fresh read of the deck, opening
// one window per reference (openings one at a time under chart_render_lock, looked up again once
// the lock is held), the chart data of a reference with or without a session, renders at the
// picture's placed size, the list_charts entry of a picture and the report of open sessions.
// The session map's lock is held for one lookup or change only, never across a window operation.
#include <optional>
#include <string>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json_fwd.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_deck.h"
#include "google/targets/target_state.h"
#include "platform/shell/fwd.h"
#include "pptx_file/target/chart_render.h"

namespace pelnor::google::targets {

// The window label of the reference's session while that window exists.
std::optional<std::string> gslides_chart_session(const platform::AppHandle& app, const GSlidesChartRef& ref);
bool gslides_has_session(const platform::AppHandle& app, const GSlidesChartRef& ref);
// Notes that the window's chart changed; nothing without a session.
void gslides_mark_unwritten(const GSlidesChartRef& ref);
// Removes the session and force-closes its window (a failure to close is ignored); whether there
// was one.
bool gslides_chart_session_close(const platform::AppHandle& app, const GSlidesChartRef& ref);

struct LocatedChart {
  GslidesDeck deck;
  GslidesSlide slide;
  GslidesElement element;
};
// The picture in a fresh read of the deck (which refreshes the deck cache). Failures: the read's,
// (404, "<ref>: the presentation has no slide <slide id> any more."), (404, "<ref>: slide
// <number> has no image <image id> any more.").
base::Task<api::ApiResult<LocatedChart>> gslides_chart_locate(platform::AppHandle app, GSlidesChartRef ref);

// The label of the reference's session window, opening one when there is none. A picture without
// chart data is the 422 of gslides_chart_unreadable_error.
base::Task<api::ApiResult<std::string>> gslides_open_chart(platform::AppHandle app, GSlidesChartRef ref);

// Opens the window on `chart_data` (its canvas fitted to the frame), records the session and
// waits for the renderer; a renderer that does not start closes the session again ("<ref>:
// <why>"). Callers that need exclusion hold chart_render_lock.
base::Task<api::ApiResult<std::string>> gslides_open_chart_window(platform::AppHandle app, GSlidesChartRef ref,
                                                                  std::optional<EmuFrame> frame,
                                                                  base::json::Json chart_data);

// {"chart_data", "source"}: the session window's chart ("session"), else the picture's ("png").
// Never opens a session.
base::Task<api::ApiResult<base::json::Json>> gslides_get_chart_data(platform::AppHandle app, GSlidesChartRef ref);

// The session's chart rendered at the picture's frame, opening the session when needed; a failed
// render is "<ref>: <why>" with its status.
base::Task<api::ApiResult<pptx_file::target::RenderedChart>> gslides_render_session_chart(platform::AppHandle app,
                                                                                          GSlidesChartRef ref);

// The list_charts entry of a picture; `result` is what reading it gave, if it was read.
base::json::Json gslides_chart_summary(std::string_view presentation_id, const GslidesSlide& slide,
                                       const GslidesElement& element, const std::optional<ImageChartResult>& result);

// {"open_in_chrome": [{"presentation_url", "title"}, ...] for the Google Slides tabs the browser
// extension reports (sorted by title in lower case), "sessions": [{"chart_ref", "unwritten_changes"}, ...]}.
base::json::Json gslides_sessions_report(const platform::AppHandle& app);

}  // namespace pelnor::google::targets
