/*
 * Collects a status report about the Hub connection and prints it as text or JSON.
 * mcp_doctor_report drives it: mcp_gather_status fills one McpStatusReport from the file system,
 * the port file and requests to the Hub, and the two writers format that report without asking
 * anything again. The windows request is sent only after the probe of the port succeeded. A Hub
 * that does not answer is recorded in the report as text and does not end the run, and
 * mcp_suggested_next_step searches that text, so its wording matters.
 */
#include "mcp/doctor.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/app_paths.h"
#include "app/mcp_token.h"
#include "app/product_hosts.h"
#include "base/fs.h"
#include "base/text.h"
#include "mcp/app_location.h"

namespace pelnor::mcp {

namespace {

using base::json::Json;

constexpr std::string_view kApplicationsBinary = "/Applications/Pelnor.app/Contents/MacOS/pelnor";
constexpr std::string_view kOpenHub =
    "Ask the user to start Halvestrom once, by running `pelnor` in a terminal, then retry. ";
// A name's index is the kind number passed to mcp_client_config_status, so reordering the names
// changes which client a number means.
constexpr std::array<std::string_view, 6> kClients = {"Claude Desktop", "Claude Code", "ChatGPT/Codex",
                                                      "Cursor",         "OpenCode",    "Antigravity"};

// A link counts as present even when its target is gone, and a path that cannot be examined counts
// as missing.
bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

std::string setup_docs() { return app::https_origin(app::kMakerSite) + "/hub/mcp-setup.md"; }
std::string setup_docs_json() { return app::https_origin(app::kMakerSite) + "/hub/mcp-setup.json"; }

// For display only; the port that is probed comes from mcp_read_port_file. Bytes that are not
// valid UTF-8 are replaced and surrounding whitespace is cut. A file that exists but cannot be
// read shows as empty parentheses.
std::string port_file_line() {
  auto home = app::product_home_dir();
  if (!home) return "home dir unset";
  const std::filesystem::path path = *home / "mcp-port";
  if (!entry_exists(path)) return path.string() + " (missing)";
  auto bytes = base::read_file_bounded(path, 64 * 1024);
  const std::string content = bytes ? std::string(base::trim(base::utf8_lossy(*bytes))) : std::string();
  return path.string() + " (" + content + ")";
}

// Turns a failed probe into advice. mcp_suggested_next_step looks for "sandbox" in the result: the
// texts for denied and unreachable contain the word, the text around an HTTP status does not.
// Rewording them can therefore change the suggested step.
std::string bridge_error_for(const ProbeOutcome& outcome, std::uint16_t port) {
  const std::string p = std::to_string(port);
  switch (outcome.kind) {
    case ProbeOutcome::Kind::ok:
      return {};
    case ProbeOutcome::Kind::status:
      return "Hub answered on " + p + " with HTTP " + std::to_string(outcome.status) + ". " + std::string(kOpenHub);
    case ProbeOutcome::Kind::denied:
      return "Port file says " + p + ", but loopback HTTP was denied (" + outcome.error +
             "). If this process is inside a sandboxed agent (Codex / ChatGPT / similar), approve network/loopback "
             "access for halvestrom — Hub may still be healthy outside the sandbox. Re-run status after approval, or "
             "run --mcp-status in a normal Terminal.";
    case ProbeOutcome::Kind::unreachable:
      return "Stale or unreachable ~/.halvestrom/mcp-port (" + p + ") — " + outcome.error +
             ". A running Hub repairs this file itself within a few seconds, so retry before doing anything else; do "
             "not delete the file, because a live Hub that is merely slow to answer would then be replaced by a "
             "second one. If it persists, " +
             std::string(kOpenHub) +
             "Tip: sandboxed agents often block 127.0.0.1 even when Hub is up — if Hub windows are visible, approve "
             "loopback for the adapter and re-check.";
  }
  return {};
}

// Not a coroutine: the request lives in the blocking job.
base::Task<base::Result<app::HttpResponse>> windows_request(HubClient& hub, std::uint16_t port) {
  // Shared ownership keeps the request alive for the job after this function has returned its
  // task. hub is captured by reference, so the caller has to keep it alive until the task is done.
  auto request = std::make_shared<app::HttpRequest>();
  request->url = "http://127.0.0.1:" + std::to_string(port) + "/mcp/windows";
  request->timeout = kHubProbeTimeout;
  if (auto token = app::mcp_token_read()) request->headers.emplace_back("X-Halvestrom-Token", *token);
  return hub.runtime().run_blocking([&hub, request] { return hub.http().send(*request); });
}

// A failed request or a refused reply sets windows_error. A readable body without a "windows"
// array sets nothing and looks like zero open windows. In neither case does hub_ok change, since
// the probe has already succeeded.
void read_windows(McpStatusReport& report, const base::Result<app::HttpResponse>& reply) {
  if (!reply) {
    report.windows_error = "request to /mcp/windows failed: " + reply.error();
    return;
  }
  auto body = hub_read_reply(*reply, "/mcp/windows");
  if (!body) {
    report.windows_error = body.error();
    return;
  }
  if (!body->is_object()) return;
  auto windows = body->find("windows");
  if (windows == body->end() || !windows->is_array()) return;
  for (const Json& w : *windows) {
    if (!w.is_object()) continue;
    auto label = w.find("window_label");
    if (label == w.end() || !label->is_string()) continue;
    const std::string& text = label->get_ref<const std::string&>();
    // Popovers are not chart windows: labels "chart-1" and "popover-2" leave just "chart-1" in the
    // report.
    if (text.starts_with("popover-")) continue;
    report.chart_labels.push_back(text);
  }
}

// Indents by two and fills up to 22 bytes so that the values line up. "open chart windows:" has 19
// characters, which leaves one space; a label of 20 or more would run straight into its value.
std::string pad(std::string_view label) {
  std::string out = "  " + std::string(label);
  while (out.size() < 22) out += ' ';
  return out;
}

}  // namespace

ClientConfigStatus mcp_client_config_status(const std::string& /*home*/, int kind) {
  ClientConfigStatus status;
  status.kind = kind;
  return status;
}

// Fills the report from top to bottom, waiting for each Hub request before the next step. hub is
// held by reference across the waits, so it has to outlive the task. Missing pieces become texts
// or stay empty, which the writers show as such.
base::Task<McpStatusReport> mcp_gather_status(HubClient& hub) {
  McpStatusReport report;
  report.recommended_command = mcp_locate_app_binary();
  report.applications_binary = entry_exists(std::string(kApplicationsBinary)) ? "found" : "missing";
  {
    std::error_code ec;
    // Where /proc/self/exe does not exist, ec is set and this_process stays empty: the text report
    // then leaves the line out and the JSON report gives null.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) report.this_process = self.string();
  }
  if (auto home = app::user_home_dir()) {
    const auto link = *home / ".local/bin" / "pelnor";
    report.local_bin_link = entry_exists(link) ? "found → " + link.string() : std::string("not installed");
  } else {
    report.local_bin_link = "home dir unset";
  }
  report.mcp_port_file = port_file_line();
  // Without a readable port no request is sent at all, and the report says that the Hub is not
  // running.
  if (auto port = mcp_read_port_file()) {
    const ProbeOutcome outcome = co_await hub_probe_port(hub, *port);
    if (outcome.kind == ProbeOutcome::Kind::ok) {
      // hub_ok and port are set together, and bridge_error stays empty on this path; the writers
      // count on that pairing.
      report.hub_ok = true;
      report.port = *port;
      auto reply = co_await windows_request(hub, *port);
      read_windows(report, reply);
    } else {
      report.bridge_error = bridge_error_for(outcome, *port);
    }
  } else {
    report.bridge_error = "Hub is not running (no ~/.halvestrom/mcp-port). " + std::string(kOpenHub);
  }
  if (auto home = app::user_home_dir()) {
    for (std::size_t kind = 0; kind < kClients.size(); ++kind) {
      const ClientConfigStatus status = mcp_client_config_status(home->string(), static_cast<int>(kind));
      const char* state = status.error ? "error" : status.connected ? "connected" : "not connected";
      std::string line = std::string(kClients[kind]) + ": " + state + " (" + (status.found ? "config found" : "no config");
      if (status.path) line += ", " + *status.path;
      line += ")";
      report.providers.push_back(std::move(line));
    }
  } else {
    report.providers.push_back("home dir unset (" + home.error() + ")");
  }
  co_return report;
}

std::string mcp_status_verdict(const McpStatusReport& report) { return report.hub_ok ? "OK" : "HUB_DOWN"; }

// The order of the tests decides. A Hub that is up needs nothing, and a missing /Applications
// binary is answered before the bridge error is read. With the binary found, a denied probe gives
// "approve_sandbox", and a missing port file gives "open_hub".
std::string mcp_suggested_next_step(const McpStatusReport& report) {
  if (report.hub_ok) return "ok";
  if (report.applications_binary == "missing") return "install_app";
  if (!report.bridge_error) return "open_hub";
  if (base::ascii_lower(*report.bridge_error).find("sandbox") != std::string::npos) return "approve_sandbox";
  return "open_hub";
}

std::string mcp_setup_snippet(std::string_view executable) {
  // Building the snippet as JSON escapes quotes and backslashes in the path. The braces around
  // "--mcp" make a one-element array, so args is a list.
  Json snippet{{"mcpServers",
                Json{{"pelnor", Json{{"type", "stdio"}, {"command", std::string(executable)}, {"args", Json{"--mcp"}}}}}}};
  return base::json::write(snippet, base::json::Style::pretty) + "\n";
}

// Formats the report for a reader; setup adds the configuration snippet and the address of its
// JSON documentation.
std::string mcp_status_text(const McpStatusReport& r, bool setup) {
  std::string out;
  auto line = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  line("Halvestrom MCP status (read-only — does not launch Hub)");
  line(std::string(55, '='));
  line("");
  line("Binary");
  line("  recommended command: " + r.recommended_command);
  line("  /Applications binary: " + r.applications_binary);
  if (r.this_process) line(pad("this process:") + *r.this_process);
  line(pad("~/.local/bin link:") + r.local_bin_link);
  line("");
  line("Hub bridge");
  line(pad("mcp-port file:") + r.mcp_port_file);
  if (r.hub_ok) {
    line(pad("live /mcp/port:") + "http://127.0.0.1:" + std::to_string(r.port.value_or(0)) + "/mcp/port OK");
    if (r.windows_error) {
      line(pad("/mcp/windows:") + "ERROR — " + *r.windows_error);
    } else {
      line(pad("open chart windows:") + std::to_string(r.chart_labels.size()) + " (popovers excluded)");
      // The line above gives the full count, but at most five labels follow: with eight windows it
      // says 8 and names the first five.
      for (std::size_t i = 0; i < r.chart_labels.size() && i < 5; ++i) line("    - " + r.chart_labels[i]);
    }
  } else {
    line(pad("live bridge:") + "not reachable — " + r.bridge_error.value_or(""));
    line("  note: this command does not start Hub");
  }
  line("");
  line("Client config");
  for (const auto& p : r.providers) line("  " + p);
  line("");
  line("setup_docs: " + setup_docs());
  if (setup) {
    line("");
    line("mcp.json");
    // Appended directly because the snippet already ends with a line feed; line() would add an
    // empty line.
    out += mcp_setup_snippet(r.recommended_command);
    line("setup_docs_json: " + setup_docs_json());
  }
  line("");
  line("status: " + mcp_status_verdict(r));
  return out;
}

// Gives the same report for programs. Absent texts appear as null, so those keys are there in each
// answer; only mcp_json and setup_docs_json depend on setup.
std::string mcp_status_json(const McpStatusReport& r, bool setup) {
  auto optional_text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json out = Json::object();
  out["binary"] = Json{{"applications_binary", r.applications_binary},
                       {"local_bin_link", r.local_bin_link},
                       {"recommended_command", r.recommended_command},
                       {"this_process", optional_text(r.this_process)}};
  out["client_config"] = Json{{"providers", r.providers}};
  Json hub = Json::object();
  hub["bridge"] = r.hub_ok ? "ok" : "unreachable";
  hub["bridge_error"] = optional_text(r.bridge_error);
  hub["chart_labels"] = r.chart_labels;
  hub["mcp_port_file"] = r.mcp_port_file;
  // Counts the same labels that chart_labels lists in full, popovers already left out.
  hub["open_chart_windows"] = r.chart_labels.size();
  hub["port"] = r.hub_ok && r.port ? Json(*r.port) : Json(nullptr);
  hub["windows_error"] = optional_text(r.windows_error);
  out["hub"] = std::move(hub);
  if (setup) {
    // A string holding the snippet's JSON text, not a nested object, so a reader has to parse it a
    // second time.
    out["mcp_json"] = mcp_setup_snippet(r.recommended_command);
    out["setup_docs_json"] = setup_docs_json();
  }
  out["setup_docs"] = setup_docs();
  out["status"] = mcp_status_verdict(r);
  out["suggested_next_step"] = mcp_suggested_next_step(r);
  return base::json::write(out, base::json::Style::pretty) + "\n";
}

// Returns whether the Hub answered, whichever format was printed; an error from the windows
// request does not make it false.
base::Task<bool> mcp_doctor_report(base::Runtime& runtime, bool json, bool setup) {
  // hub lives in the coroutine's frame, so it is still there when the gathering, which refers to
  // it, resumes after a wait.
  auto hub = hub_client_new(runtime);
  const McpStatusReport report = co_await mcp_gather_status(*hub);
  const std::string text = json ? mcp_status_json(report, setup) : mcp_status_text(report, setup);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Pushes the text out of the stdio buffer before the result reaches the caller.
  std::fflush(stdout);
  co_return report.hub_ok;
}

}  // namespace pelnor::mcp
