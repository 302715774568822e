/*
 * Holds the process's chart sessions in one map, where every access locks the map's mutex for
 * itself and hands back copies, so no reference into the map outlives the lock. A session enters
 * through the insert, has its flag and frame changed in place, and leaves through the close. The
 * record of the active presentation starts from a copied list of the sessions, so its JSON is
 * built with the mutex free. The mutex is not recursive: code that holds it must not call another
 * of these session functions.
 */
#include "pptx_file/target/chart_sessions.h"

#include <map>
#include <mutex>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "projects/presentations_state.h"
#include "windows/chart_windows.h"

namespace pelnor::pptx_file::target {
namespace {

struct SessionMap {
  std::mutex mutex;
  std::map<std::string, PptxChartSession> sessions;
};

SessionMap& session_map() {
  // Built on first use, which the language makes safe when several threads arrive at once.
  static SessionMap m;
  return m;
}

}  // namespace

connectors::AsyncLock& pptx_file_commit_lock() {
  static connectors::AsyncLock lock;
  return lock;
}

connectors::AsyncLock& pptx_file_open_lock() {
  static connectors::AsyncLock lock;
  return lock;
}

std::optional<std::string> pptx_file_chart_session(const platform::AppHandle& app, const PptxFileChartRef& ref) {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  auto it = m.sessions.find(pptx_file_chart_ref_text(ref));
  if (it == m.sessions.end()) return std::nullopt;
  // A lookup in the shell's window registry under its own lock: never a round trip to the
  // main thread, so holding the map's mutex here cannot stall.
  auto window = app.window(it->second.window_label);
  if (!window || !window->exists()) return std::nullopt;
  return it->second.window_label;
}

std::optional<PptxChartSession> pptx_file_chart_session_record(const PptxFileChartRef& ref) {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  auto it = m.sessions.find(pptx_file_chart_ref_text(ref));
  if (it == m.sessions.end()) return std::nullopt;
  return it->second;
}

void pptx_file_chart_session_insert(PptxChartSession session) {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  // Taken before the session is moved into the map, as a string of its own, so the key does not
  // depend on the moved record.
  const std::string key = pptx_file_chart_ref_text(session.chart_ref);
  m.sessions.insert_or_assign(key, std::move(session));
}

// Takes no lock here: the setter locks the mutex itself, and a second lock on the same thread
// would be undefined.
void pptx_file_chart_session_mark_changed(const PptxFileChartRef& ref) { pptx_file_chart_session_set_unwritten(ref, true); }

void pptx_file_chart_session_set_unwritten(const PptxFileChartRef& ref, bool unwritten) {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  auto it = m.sessions.find(pptx_file_chart_ref_text(ref));
  if (it != m.sessions.end()) it->second.unwritten_changes = unwritten;
}

bool pptx_file_chart_session_set_frame(const PptxFileChartRef& ref, const std::optional<EmuFrame>& frame) {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  auto it = m.sessions.find(pptx_file_chart_ref_text(ref));
  if (it == m.sessions.end()) return false;
  // An empty `frame` clears the stored one and still counts as success; false means only that no
  // session was found.
  it->second.frame = frame;
  return true;
}

bool pptx_file_chart_session_close(const platform::AppHandle& app, const PptxFileChartRef& ref) {
  // Carries the record out of the locked block, so the window label survives the erase and the
  // window is closed with the mutex free. Of two closes racing for one chart, the second finds no
  // entry and returns false.
  std::optional<PptxChartSession> removed;
  {
    SessionMap& m = session_map();
    std::lock_guard l(m.mutex);
    auto it = m.sessions.find(pptx_file_chart_ref_text(ref));
    if (it == m.sessions.end()) return false;
    removed = std::move(it->second);
    m.sessions.erase(it);
  }
  (void)windows::chart_window_force_close(app, removed->window_label);
  return true;
}

std::vector<PptxChartSession> pptx_file_chart_sessions() {
  SessionMap& m = session_map();
  std::lock_guard l(m.mutex);
  std::vector<PptxChartSession> out;
  out.reserve(m.sessions.size());
  for (const auto& [key, session] : m.sessions) out.push_back(session);
  return out;
}

bool pptx_office_lock_exists(const std::filesystem::path& deck_path) {
  // A bare name such as `a.pptx` answers false without a look at the working directory;
  // `/d/a.pptx` goes on to look for `/d/~$a.pptx`.
  if (!deck_path.has_parent_path()) return false;
  const std::string name = base::utf8_lossy(deck_path.filename().string());
  std::error_code ec;
  // Looks at the entry itself, not at a link's target, so a dangling link counts too; the error
  // code keeps a failed look from throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(deck_path.parent_path() / ("~$" + name), ec));
}

base::json::Json pptx_active_presentation() {
  base::json::Json reply = base::json::Json::object();
  reply["sessions"] = pptx_chart_session_list(pptx_file_chart_sessions());
  base::json::Json active = nullptr;
  if (auto found = projects::active_presentation_path()) {
    const std::filesystem::path path(found->second);
    active = base::json::Json{{"preview_ref", found->first},
                              {"file_path", base::utf8_lossy(found->second)},
                              {"file_name", base::utf8_lossy(path.filename().string())}};
  }
  reply["active_presentation"] = std::move(active);
  return reply;
}

}  // namespace pelnor::pptx_file::target
