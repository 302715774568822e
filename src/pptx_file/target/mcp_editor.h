#pragma once
// An assistant's file and project tools, carried out by the page of the Hub's control panel:
// the native side checks the call, makes the file for create, finds the project and its MCP
// tool-call conversation, hands the request to the page ("mcp-editor-call", re-sent every 1.5 s
// until acknowledged, the control panel replaced once after 12 s), waits for the reply and logs
// the call in the conversation. Calls on one file run one at a time, first come first served.
// One deadline (55 s, 300 s for project calls, mcp/editor_limits.h) counts from the call's start
// and covers the file's turn too, so a call that the adapter has given up on holds no turn.
//
// Where no page answers the control panel's events (this desktop runs none unless one is
// attached), every call answers at once: a failure naming what works instead, and for create
// the file made and a reply saying that it could not be opened here.
//
// Only control-panel windows receive the request, and only they may acknowledge or answer it.
#include <string>
#include <string_view>

#include "api/file_records.h"
#include "base/async.h"
#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::pptx_file::target {

inline constexpr std::string_view kControlPanelLabelPrefix = "popover-control-panel-";

// Whether a page answers the control panel's events: that of an open panel, or of one that
// opening a panel would make. No browser engine runs the control panel's page on this desktop.
bool mcp_editor_page_present(const platform::AppHandle& app);

// The page's reply (with "file_path" and "workspace" set when it is an object), or the failure.
base::Task<base::Result<base::json::Json>> mcp_editor_call(platform::AppHandle app, api::EditorCallBody body);

// Window commands of the control panel's page; a window that is no control panel, an unknown id
// or a second reply change nothing.
void mcp_editor_ack(std::string_view window_label, const std::string& request_id);
void mcp_editor_reply(std::string_view window_label, const std::string& request_id, base::json::Json reply);

// Shows a file another route has just written: true when it was opened in the Hub now, false
// when an agent call had opened it (the page is told to reload it, "mcp-file-rewritten").
base::Task<base::Result<bool>> mcp_editor_open_file(platform::AppHandle app, std::string file_path);

// Closes every control panel at once and opens a new one.
void mcp_editor_control_panel(const platform::AppHandle& app, std::string_view request_id, std::string_view action);

// "file_tools" for tools; the tool for call, office_call and project_call; else "<action>_file".
std::string mcp_editor_log_tool_name(std::string_view action, const std::optional<std::string>& tool);

}  // namespace pelnor::pptx_file::target
