// The read-only status report: what it gathers, its text and JSON forms, its verdicts.
#include <gtest/gtest.h>

#include "base/json.h"
#include "mcp/app_location.h"
#include "mcp/doctor.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;

// Gives each test a temporary home with a controlled environment. The tests set up the port file
// and a fake hub as needed, call gather once per situation and check the report or its text and
// JSON forms. Two folders matter: the port file lies directly in the temporary home, while HOME
// points at its "user" subfolder.
class StatusReport : public ::testing::Test {
 protected:
  // Variables of the machine running the tests would otherwise leak into the report: a sandbox
  // variable changes the wording of a failed probe, as ProbeOutcomes shows with CURSOR_SANDBOX.
  void SetUp() override {
    for (const char* v : {"SANDBOX", "CODEX_SANDBOX", "CODEX_THREAD_ID", "CHATGPT_LOCAL_WORKSPACE", "CURSOR_SANDBOX",
                          "APP_SANDBOX_CONTAINER_ID", "LOCALAPPDATA", "PROGRAMFILES", "ProgramFiles(x86)"}) {
      home_.env().unset(v);
    }
    // The folder is named but not created, so no client configuration or ~/.local/bin link is
    // found unless a test makes one.
    home_.env().set("HOME", (home_.home() / "user").string());
  }
  // Builds a small runtime and a new client per call, so nothing is carried over between two
  // reports of one test. The client is declared after the runtime and is therefore destroyed
  // before it.
  McpStatusReport gather() {
    base::Runtime rt(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1});
    auto hub = hub_client_new(rt);
    return rt.block_on(mcp_gather_status(*hub));
  }
  std::string port_file() const { return (home_.home() / "mcp-port").string(); }
  // The fake hub is destroyed as the function returns, so the number handed back is a port that
  // this hub no longer serves.
  static std::uint16_t dead_port() {
    testing::FakeHub gone;
    return static_cast<std::uint16_t>(gone.port());
  }

  testing::TempHome home_;
};

// The expected client lines when no configuration exists. They are compared as part of the whole
// text, so their order and two-space indent count too.
std::string providers_text() {
  return "  Claude Desktop: not connected (no config)\n  Claude Code: not connected (no config)\n"
         "  ChatGPT/Codex: not connected (no config)\n  Cursor: not connected (no config)\n"
         "  OpenCode: not connected (no config)\n  Antigravity: not connected (no config)\n";
}

TEST_F(StatusReport, NoPortFileText) {
  const auto report = gather();
  EXPECT_EQ(report.mcp_port_file, port_file() + " (missing)");
  // The path of the running test program differs between machines, so it is taken from the report
  // and not written out.
  const std::string self = *report.this_process;
  // The whole text is compared, so a change in column padding, blank lines or section order fails
  // here.
  EXPECT_EQ(mcp_status_text(report, false),
            "Halvestrom MCP status (read-only — does not launch Hub)\n"
            "=======================================================\n"
            "\nBinary\n"
            "  recommended command: " + mcp_locate_app_binary() + "\n"
            "  /Applications binary: missing\n"
            "  this process:       " + self + "\n"
            "  ~/.local/bin link:  not installed\n"
            "\nHub bridge\n"
            "  mcp-port file:      " + port_file() + " (missing)\n"
            "  live bridge:        not reachable — Hub is not running (no ~/.halvestrom/mcp-port). Ask the user to start "
            "Halvestrom once, by running `pelnor` in a terminal, then retry. \n"
            "  note: this command does not start Hub\n"
            "\nClient config\n" + providers_text() +
            "\nsetup_docs: https://pelnor.example/hub/mcp-setup.md\n"
            "\nstatus: HUB_DOWN\n");
  // The missing application comes first: the advice is to install even though the status is
  // HUB_DOWN.
  EXPECT_EQ(mcp_suggested_next_step(report), "install_app");
}

TEST_F(StatusReport, NoPortFileJsonWithSetup) {
  // The content is no number because of the trailing x. The report still shows it, trimmed, as
  // "(5847x)", but port is null and the error reads the same as for a missing file.
  testing::write_bytes(home_.home() / "mcp-port", " 5847x\n");
  const auto report = gather();
  // Parsing back compares values, not layout; the check on the first lines further down covers the
  // layout.
  const Json json = base::json::parse(mcp_status_json(report, true)).value();
  const Json expected{
      {"binary", Json{{"applications_binary", "missing"},
                      {"local_bin_link", "not installed"},
                      {"recommended_command", mcp_locate_app_binary()},
                      {"this_process", *report.this_process}}},
      {"client_config", Json{{"providers", report.providers}}},
      {"hub", Json{{"bridge", "unreachable"},
                   {"bridge_error", "Hub is not running (no ~/.halvestrom/mcp-port). Ask the user to start Halvestrom "
                                    "once, by running `pelnor` in a terminal, then retry. "},
                   {"chart_labels", Json::array()},
                   {"mcp_port_file", port_file() + " (5847x)"},
                   {"open_chart_windows", 0},
                   {"port", nullptr},
                   {"windows_error", nullptr}}},
      {"mcp_json", mcp_setup_snippet(mcp_locate_app_binary())},
      {"setup_docs", "https://pelnor.example/hub/mcp-setup.md"},
      {"setup_docs_json", "https://pelnor.example/hub/mcp-setup.json"},
      {"status", "HUB_DOWN"},
      {"suggested_next_step", "install_app"}};
  EXPECT_EQ(json, expected);
  // Fixes the two-space indentation and the leading key, which the comparison of parsed values
  // cannot see.
  EXPECT_TRUE(mcp_status_json(report, true).starts_with("{\n  \"binary\": {\n    \"applications_binary\": \"missing\",\n"));
  // Without the setup flag, the snippet and the link to its JSON form are left out.
  const Json plain = base::json::parse(mcp_status_json(report, false)).value();
  EXPECT_FALSE(plain.contains("mcp_json"));
  EXPECT_FALSE(plain.contains("setup_docs_json"));
}

TEST_F(StatusReport, ProbeOutcomes) {
  testing::FakeHub hub;
  // A server that answers but refuses: the probe gets a reply, so the error names the HTTP status
  // and does not call the port stale.
  hub.answer("/mcp/port", 503, "");
  hub.publish(home_.home());
  auto answered = gather();
  EXPECT_FALSE(answered.hub_ok);
  EXPECT_EQ(*answered.bridge_error, "Hub answered on " + std::to_string(hub.port()) +
                                        " with HTTP 503. Ask the user to start Halvestrom once, by running `pelnor` in a "
                                        "terminal, then retry. ");

  // The fake hub keeps running; just the port file is pointed elsewhere. The next two reports
  // therefore differ from the first by the port they find.
  const auto dead = dead_port();
  testing::write_bytes(home_.home() / "mcp-port", std::to_string(dead));
  auto stale = gather();
  EXPECT_TRUE(stale.bridge_error->starts_with("Stale or unreachable ~/.halvestrom/mcp-port (" + std::to_string(dead) + ") — "));
  EXPECT_TRUE(stale.bridge_error->ends_with("approve loopback for the adapter and re-check."));
  // The sole change between the stale and the denied report. The port is the same, yet the failure
  // is now worded as loopback denied.
  home_.env().set("CURSOR_SANDBOX", "1");
  auto denied = gather();
  EXPECT_TRUE(denied.bridge_error->starts_with("Port file says " + std::to_string(dead) + ", but loopback HTTP was denied ("));
  // Without the bundle the advice is to install, whatever the bridge says; with it, the sandbox.
  EXPECT_EQ(mcp_suggested_next_step(denied), "install_app");
  // The next step is worked out from the report's fields, so setting one by hand is enough and
  // nothing is gathered again.
  denied.applications_binary = "found";
  EXPECT_EQ(mcp_suggested_next_step(denied), "approve_sandbox");
  // A port that cannot be reached leads to the sandbox advice even when no sandbox variable was
  // set.
  stale.applications_binary = "found";
  EXPECT_EQ(mcp_suggested_next_step(stale), "approve_sandbox");
  // The 503 arrived over loopback, so the advice is to open the Hub, not to approve access.
  answered.applications_binary = "found";
  EXPECT_EQ(mcp_suggested_next_step(answered), "open_hub");
}

TEST_F(StatusReport, WindowsOfALiveHub) {
  testing::FakeHub hub;
  Json windows = Json::array();
  for (int i = 1; i <= 7; ++i) windows.push_back(Json{{"window_label", "chart-" + std::to_string(i)}});
  // Placed between chart-2 and chart-3, so the popover has to be recognised by its label and not
  // by its position.
  windows.insert(windows.begin() + 2, Json{{"window_label", "popover-a"}});
  windows.push_back(Json{{"window_label", "popover-b"}});
  // A label that is no string is skipped. Of the ten windows, seven charts remain after this one
  // and the two popovers are dropped.
  windows.push_back(Json{{"window_label", 5}});
  // No answer is set for /mcp/port, since the fake hub's own reply is enough for hub_ok.
  hub.answer("/mcp/windows", 200, base::json::write(Json{{"windows", windows}}));
  hub.publish(home_.home());
  hub.publish_token(home_.home(), "tok-9");
  // Written after publish so that this padded form is what gather reads. The space and newline
  // must not stop the number from being read, and the report shows it trimmed.
  testing::write_bytes(home_.home() / "mcp-port", " " + std::to_string(hub.port()) + "\n");
  const std::string before = testing::read_bytes(home_.home() / "mcp-port");
  const auto report = gather();
  ASSERT_TRUE(report.hub_ok);
  EXPECT_EQ(report.mcp_port_file, port_file() + " (" + std::to_string(hub.port()) + ")");
  EXPECT_EQ(report.chart_labels.size(), 7u);
  const std::string text = mcp_status_text(report, false);
  // The text counts seven charts but names the first five; the JSON checked below carries all
  // seven labels.
  EXPECT_NE(text.find("  live /mcp/port:     http://127.0.0.1:" + std::to_string(hub.port()) + "/mcp/port OK\n"
                      "  open chart windows: 7 (popovers excluded)\n    - chart-1\n    - chart-2\n    - chart-3\n"
                      "    - chart-4\n    - chart-5\n\nClient config\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("\nstatus: OK\n"));
  const Json json = base::json::parse(mcp_status_json(report, false)).value();
  EXPECT_EQ(json["hub"]["open_chart_windows"], 7);
  EXPECT_EQ(json["hub"]["chart_labels"].size(), 7u);
  EXPECT_EQ(json["hub"]["port"], hub.port());
  EXPECT_EQ(json["suggested_next_step"], "ok");
  // The probe goes without the token, the window list with it.
  const auto requests = hub.requests();
  // The report costs two requests, the probe and then the window list. The check is fatal because
  // both entries are indexed next.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header("x-halvestrom-token"));
  EXPECT_EQ(requests[1].header("x-halvestrom-token"), "tok-9");
  // Read-only: the port file is as it was, and no lock was taken.
  EXPECT_EQ(testing::read_bytes(home_.home() / "mcp-port"), before);
  EXPECT_FALSE(std::filesystem::exists(home_.home() / "mcp-launch.lock"));
}

TEST_F(StatusReport, RejectedTokenKeepsTheVerdict) {
  testing::FakeHub hub;
  // The window list alone is refused. The probe decides hub_ok and the verdict, so both stay good
  // and the refusal is kept apart in windows_error.
  hub.answer("/mcp/windows", 401, "");
  hub.publish(home_.home());
  const auto report = gather();
  EXPECT_TRUE(report.hub_ok);
  // Fatal, because the next check dereferences the optional.
  ASSERT_TRUE(report.windows_error);
  EXPECT_TRUE(report.windows_error->starts_with("HTTP 401 Unauthorized from /mcp/windows:  Auth rejected"));
  EXPECT_NE(mcp_status_text(report, false).find("  /mcp/windows:       ERROR — HTTP 401 Unauthorized"), std::string::npos);
  EXPECT_EQ(mcp_status_verdict(report), "OK");
}

TEST_F(StatusReport, HomeFolderUnsetAndSnippet) {
  // SetUp gave HOME a value, so it has to be taken away again; USERPROFILE goes too, as the
  // message names both as sources.
  home_.env().unset("HOME");
  home_.env().unset("USERPROFILE");
  const auto report = gather();
  EXPECT_EQ(report.local_bin_link, "home dir unset");
  // One line of explanation replaces the six client lines.
  EXPECT_EQ(report.providers, (std::vector<std::string>{"home dir unset (neither HOME nor USERPROFILE is set)"}));
  // JSON doubles the backslashes of a Windows path, and the snippet ends with a newline.
  EXPECT_EQ(mcp_setup_snippet("C:\\Apps\\pelnor.exe"),
            "{\n  \"mcpServers\": {\n    \"pelnor\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n      "
            "\"command\": \"C:\\\\Apps\\\\pelnor.exe\",\n      \"type\": \"stdio\"\n    }\n  }\n}\n");
}

TEST_F(StatusReport, LocalBinLink) {
  const auto link = home_.home() / "user" / ".local" / "bin" / "pelnor";
  // SetUp only names the user folder, so the whole chain must be created before the file can be
  // written.
  std::filesystem::create_directories(link.parent_path());
  // An empty plain file is enough to be reported as found; it need not be a symbolic link or a
  // program.
  testing::write_bytes(link, "");
  EXPECT_EQ(gather().local_bin_link, "found → " + link.string());
}

}  // namespace
}  // namespace pelnor::mcp
