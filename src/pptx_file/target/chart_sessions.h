#pragma once
// The editing sessions of chart pictures in .pptx files: one hidden chart window per chart,
// kept in a process-wide map under the chart reference's text form. The map's mutex is held
// only for one lookup or change, never across a wait or a window operation. Also the two
// asynchronous locks of the file target (commits, then session openings: always taken in that
// order), the PowerPoint owner-file test and the record of open sessions.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "connectors/async_lock.h"
#include "platform/shell/fwd.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/chart_ref.h"

namespace pelnor::pptx_file::target {

using pptx_file::PptxChartSession;

// Serialises commits; held for a whole commit.
connectors::AsyncLock& pptx_file_commit_lock();
// Serialises the opening of sessions; taken inside a commit, never the other way round.
connectors::AsyncLock& pptx_file_open_lock();

// The window label of the chart's session while a window of that label exists. A session whose
// window has gone is left in the map (the next opening replaces it).
std::optional<std::string> pptx_file_chart_session(const platform::AppHandle& app, const PptxFileChartRef& ref);
// A copy of the session record, whether or not its window still exists.
std::optional<PptxChartSession> pptx_file_chart_session_record(const PptxFileChartRef& ref);
// Inserts the record, replacing an older one of the same reference.
void pptx_file_chart_session_insert(PptxChartSession session);
// Sets unwritten_changes; nothing without a session.
void pptx_file_chart_session_mark_changed(const PptxFileChartRef& ref);
void pptx_file_chart_session_set_unwritten(const PptxFileChartRef& ref, bool unwritten);
// Replaces the frame; false without a session.
bool pptx_file_chart_session_set_frame(const PptxFileChartRef& ref, const std::optional<EmuFrame>& frame);
// Removes the session and force-closes its window (a failure to close is ignored); whether
// there was one.
bool pptx_file_chart_session_close(const platform::AppHandle& app, const PptxFileChartRef& ref);
std::vector<PptxChartSession> pptx_file_chart_sessions();

// Whether PowerPoint's owner file ("~$" and the file name) lies beside the deck.
bool pptx_office_lock_exists(const std::filesystem::path& deck_path);

// {"active_presentation": null or {"file_name", "file_path", "preview_ref"}, "sessions": [...]}.
base::json::Json pptx_active_presentation();

}  // namespace pelnor::pptx_file::target
