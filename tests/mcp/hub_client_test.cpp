// Finding, probing and starting the Hub; the calls to its local API and their error guidance;
// the diagnostics block.
#include <sys/socket.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/app_paths.h"
#include "base/test/fake_clock.h"
#include "mcp/diagnostics.h"
#include "mcp/hub_client.h"
#include "mcp/hub_terms.h"
#include "mcp/launch.h"
#include "mcp/listener_owner.h"
#include "testing/fake_hub.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp {
namespace {

// Exercises the Hub client from the port file and launch lock, through probing and starting, to
// the JSON calls and the wording of their errors. Most tests run the client on a runtime against a
// fake Hub, and shell scripts take the place of the app when a start is tested. The shared state
// is a temporary home holding mcp-port, mcp-token and mcp-launch.lock, together with the
// environment, so a test writes these before it calls the client. Overrides for the running
// executable and the listener table outlive a single call and have to be put back. The last tests
// cover who owns a listening port and what the diagnostics block prints.
app::HttpResponse http_reply(int status, std::string body) {
  app::HttpResponse reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

using base::json::Json;

class HubClientTest : public ::testing::Test {
 protected:
  // Variables inherited from the machine would change results: a sandbox sign turns an unreachable
  // probe into a denied one, the folder variables add install candidates, and the autolaunch
  // switch stops a start before it begins.
  void SetUp() override {
    for (const char* v : {"HALVESTROM_MCP_NO_AUTOLAUNCH", "LOCALAPPDATA", "PROGRAMFILES", "ProgramFiles(x86)", "CODEX_SANDBOX",
                          "CODEX_THREAD_ID", "CHATGPT_LOCAL_WORKSPACE", "CURSOR_SANDBOX", "SANDBOX",
                          "APP_SANDBOX_CONTAINER_ID"}) {
      home_.env().unset(v);
    }
  }
  // The executable override is not a member of the fixture, so it has to be cleared here or the
  // next test would launch this test's script.
  void TearDown() override { mcp_set_running_executable_for_tests(std::nullopt); }

  std::filesystem::path file(const char* name) const { return home_.home() / name; }
  // A script standing in for the app's executable.
  std::string fake_app(const std::string& body) {
    // A second call in the same test overwrites the first script, since both use the same path.
    const auto path = home_.home() / "fake-app";
    testing::write_bytes(path, "#!/bin/sh\n" + body + "\n");
    // The file is written without regard to its mode, so the execute bit has to be added before
    // the client can start it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    mcp_set_running_executable_for_tests(path.string());
    return path.string();
  }

  testing::TempHome home_;
};

using HubClientPorts = HubClientTest;

// The text is trimmed at both ends, may carry one plus sign, and must then be a whole number from
// 1 to 65535. Anything else yields no port rather than a truncated one.
TEST_F(HubClientPorts, PortFileTexts) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  // 65535 is the highest port and passes, while 65536 would wrap to 0 in 16 bits and has to be
  // rejected. A blank inside the digits is not trimmed, so "58 47" fails.
  const Case cases[] = {{" 5847 \n", 5847}, {"+5847", 5847}, {"0", std::nullopt},    {"-5847", std::nullopt},
                        {"65536", std::nullopt}, {"58 47", std::nullopt}, {"", std::nullopt}, {"65535", 65535},
                        {"5847x", std::nullopt}, {"++1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(mcp_parse_port_text(c.text), c.port) << c.text;
  // A missing file reads as no port, the same result as an unusable text.
  EXPECT_FALSE(mcp_read_port_file());
  testing::write_bytes(file("mcp-port"), "4321\n");
  EXPECT_EQ(mcp_read_port_file(), 4321);
  EXPECT_EQ(mcp_port_file_path(), file("mcp-port"));
}

// The lock is a file with the holder's process id on line one and a Unix time in milliseconds on
// line two. Its age against the time passed in decides whether it may be taken over; the process
// id 77 plays no part in these results.
TEST_F(HubClientPorts, LaunchLockStamps) {
  const std::int64_t now = 1'700'000'000'000;
  struct Case {
    const char* what;
    std::string content;
    bool taken;
  };
  // A lock is stale only when its age exceeds 30000 ms: now - 30000 is still held, now - 30001 is
  // taken. A future stamp gives an age of -5000 and so counts as fresh. A stamp that is missing or
  // cannot be parsed counts as stale, so a damaged lock cannot block starts for good.
  const Case cases[] = {
      {"exactly 30000 ms old is fresh", "77\n" + std::to_string(now - 30000) + "\n", false},
      {"30001 ms old is stale", "77\n" + std::to_string(now - 30001) + "\n", true},
      {"a stamp in the future is fresh", "77\n" + std::to_string(now + 5000) + "\n", false},
      {"a plus sign and blanks", "77\n +" + std::to_string(now - 10) + " \n", false},
      {"no second line", "77\n", true},
      {"no line feed at all", "77", true},
      {"not a number", "77\nsoon\n", true},
      {"a number beyond 128 bits", "77\n999999999999999999999999999999999999999999\n", true},
  };
  for (const auto& c : cases) {
    testing::write_bytes(file("mcp-launch.lock"), c.content);
    EXPECT_EQ(mcp_launch_lock_try_acquire(now), c.taken) << c.what;
    const std::string after = testing::read_bytes(file("mcp-launch.lock"));
    if (c.taken) {
      // Taking over replaces the whole content with this process's id and the time that was passed
      // in, not the time of the system clock.
      EXPECT_EQ(after, std::to_string(::getpid()) + "\n" + std::to_string(now) + "\n") << c.what;
    } else {
      // A refused attempt must leave the holder's stamp alone; rewriting it would keep prolonging
      // the lock.
      EXPECT_EQ(after, c.content) << c.what;
    }
  }
  // An empty lock is one its holder has just created and not yet written: as old as the file.
  testing::write_bytes(file("mcp-launch.lock"), "");
  // The file clock may have an epoch of its own, so the time is converted to the system clock
  // before it is compared with Unix milliseconds.
  const auto written = std::filesystem::last_write_time(file("mcp-launch.lock"));
  const std::int64_t file_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
  EXPECT_FALSE(mcp_launch_lock_try_acquire(file_ms + 1000)) << "an empty lock written a second ago";
  // The file must stay untouched here as well, because its modification time is the only age an
  // empty lock has, and the next attempt measures from it.
  EXPECT_EQ(testing::read_bytes(file("mcp-launch.lock")), "");
  // The age is now 31000 ms, past the limit of 30000, so an empty lock whose holder died before
  // writing is taken over.
  EXPECT_TRUE(mcp_launch_lock_try_acquire(file_ms + 31'000)) << "an empty lock left 31 s ago";

  mcp_launch_lock_release();
  EXPECT_FALSE(std::filesystem::exists(file("mcp-launch.lock")));
  // With no file present the lock is created instead of taken over, which is the path that sets
  // the permissions checked next.
  EXPECT_TRUE(mcp_launch_lock_try_acquire(now));
  EXPECT_EQ(std::filesystem::status(file("mcp-launch.lock")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The lock is not reentrant: its own process meets a stamp of age 0 and is refused like any
  // other.
  EXPECT_FALSE(mcp_launch_lock_try_acquire(now));
}

// Without a home there is no place for a lock file, yet acquiring still reports success, so a
// start is not held up by it. The port file reads as absent, and the diagnostics print a
// placeholder where the path would be.
TEST_F(HubClientPorts, UnresolvableHomeTakesTheLock) {
  home_.env().unset("HALVESTROM_EVAL");
  home_.env().unset("HOME");
  home_.env().unset("USERPROFILE");
  EXPECT_FALSE(mcp_launch_lock_path());
  EXPECT_TRUE(mcp_launch_lock_try_acquire(1));
  EXPECT_FALSE(mcp_read_port_file());
  EXPECT_NE(mcp_port_file_status().find("\n  port_file: <unresolvable>\n"), std::string::npos);
}

// An error is built from the status line, the path with its query, the body as received, then a
// hint chosen by status and body, then for some cases the diagnostics block. Statuses 400 and 422
// can instead become a short text that starts with "refused: ".
TEST_F(HubClientTest, ReplyGuidance) {
  // Taken once and reused, which holds because nothing in this test changes the environment or the
  // files the block describes.
  const std::string block = mcp_port_file_status();
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // The hints begin with a blank because they are appended straight to the body. With an empty
  // body, the 404 case therefore shows two blanks after the colon.
  const std::string route = " Hub bridge route missing — update Hub, or confirm Hub (not only the docs site) is running.";
  const std::string gate =
      " Hub login gate rejected this — sign in inside Hub (not Cursor mcp_auth), then retry. list_charts can succeed "
      "while create_chart is blocked.";
  const std::string auth =
      " Auth rejected — the adapter reads ~/.halvestrom/mcp-token automatically; check that it and Hub use the same "
      "HALVESTROM_HOME, then restart Hub.";
  const std::string addin =
      " No PowerPoint or Slides add-in is connected. To edit a .pptx file on disk without PowerPoint, call "
      "inspect_presentation and update_presentation with its file_path (or open_file, then file_tools and file_call, "
      "where Hub's editor page runs).";
  // The body decides between hints of the same status. A 404 with no body means a missing route,
  // while one saying "not connected" gets the add-in hint and no diagnostics, since the Hub itself
  // did answer. That phrase matches in any case, as the 500 row shows, but "not_authenticated"
  // matches only in lower case: the upper-case 401 keeps the block and loses the login hint. A
  // typed refusal counts under 422 but not under 500.
  const Case cases[] = {
      {404, "", "HTTP 404 Not Found from /mcp/wait_ready?label=a&t=5: " + route + block},
      {404, "session not connected", "HTTP 404 Not Found from /mcp/wait_ready?label=a&t=5: session not connected" + addin},
      {401, "{\"error\":\"not_authenticated\"}",
       "HTTP 401 Unauthorized from /mcp/wait_ready?label=a&t=5: {\"error\":\"not_authenticated\"}" + gate + block},
      {401, "NOT_AUTHENTICATED", "HTTP 401 Unauthorized from /mcp/wait_ready?label=a&t=5: NOT_AUTHENTICATED" + block},
      {403, "   ", "HTTP 403 Forbidden from /mcp/wait_ready?label=a&t=5:    " + auth + block},
      {500, "PowerPoint Not Connected", "HTTP 500 Internal Server Error from /mcp/wait_ready?label=a&t=5: PowerPoint Not Connected" + addin},
      {502, "bad", "HTTP 502 Bad Gateway from /mcp/wait_ready?label=a&t=5: bad"},
      {599, "", "HTTP 599 <unknown status code> from /mcp/wait_ready?label=a&t=5: "},
      // A refusal the Hub typed reads as the tool's refusal; an untyped 422 keeps its status.
      {422, R"({"refused":"style_series: no series named \"W\"; name one of the chart's series"})",
       "refused: style_series: no series named \"W\"; name one of the chart's series"},
      {422, "carries no chart data", "HTTP 422 Unprocessable Entity from /mcp/wait_ready?label=a&t=5: carries no chart data"},
      // A request turned down as it stands reads as a refusal too, by its "error" where it has one.
      {400, R"({"error":"edit produced no changes"})", "refused: edit produced no changes"},
      {400, "chart_data must be a chartData object.\n", "refused: chart_data must be a chartData object."},
      {400, R"({"error":7})", "refused: {\"error\":7}"},
      {400, " ", "refused: the Hub turned this request down without a reason"},
      {500, R"({"refused":"x"})", "HTTP 500 Internal Server Error from /mcp/wait_ready?label=a&t=5: {\"refused\":\"x\"}"},
      {413, "Failed to buffer the request body: length limit exceeded",
       "HTTP 413 Payload Too Large from /mcp/wait_ready?label=a&t=5: Failed to buffer the request body: length limit "
       "exceeded; the Hub takes at most 2.0 MB (2097152 bytes) in one call; pass large data as a file (chart_data_path) or "
       "split it over several calls."},
  };
  for (const auto& c : cases) {
    // The query stays in the path, so the message names the exact request that failed.
    auto out = hub_read_reply(http_reply(c.status, c.body), "/mcp/wait_ready?label=a&t=5");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), c.error) << c.status << " " << c.body;
  }
  // A success status alone is not enough: the body still has to parse as JSON, and an empty one is
  // reported as an error naming the path.
  auto empty = hub_read_reply(http_reply(200, ""), "/p");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().starts_with("invalid JSON from /p: EOF while parsing a value")) << empty.error();
  // 201 is accepted like 200.
  EXPECT_EQ(hub_read_reply(http_reply(201, "{\"a\":1}"), "/p").value(), (Json{{"a", 1}}));
}

// One client is used before and after the token file appears, which shows that the token is looked
// up for the calls and not fixed when the client is made.
TEST_F(HubClientTest, CallsCarryTheTokenOnlyWhenThereIsOne) {
  testing::FakeHub hub;
  hub.answer("/mcp/echo", 200, "{\"ok\":true}");
  hub.answer("/mcp/gone", 404, "");
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const auto port = static_cast<std::uint16_t>(hub.port());
  EXPECT_EQ(rt.block_on(hub_get_json(*client, port, "/mcp/echo?x=1")).value(), (Json{{"ok", true}}));
  // The blanks and the line feed around the token must be stripped, or the header checked below
  // would not equal "secret-1".
  hub.publish_token(home_.home(), "  secret-1 \n");
  EXPECT_TRUE(rt.block_on(hub_post_json(*client, port, "/mcp/echo", Json{{"a", 1}})).has_value());
  auto gone = rt.block_on(hub_get_json(*client, port, "/mcp/gone?label=w"));
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("HTTP 404 Not Found from /mcp/gone?label=w: "));
  // Error texts are passed on to others, so the token must not turn up in them even when it was
  // sent with the request.
  EXPECT_EQ(gone.error().find("secret-1"), std::string::npos);
  const auto requests = hub.requests();
  // An assertion and not an expectation, since the lines below index into this list.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].header("x-halvestrom-token").has_value());
  // The answer was registered for the path alone, while the recorded target keeps the query.
  EXPECT_EQ(requests[0].target, "/mcp/echo?x=1");
  EXPECT_EQ(requests[1].header("x-halvestrom-token"), "secret-1");
  EXPECT_EQ(requests[1].header("content-type"), "application/json");
  EXPECT_EQ(requests[1].body, "{\"a\":1}");

  // Nothing listens on a port the fake let go of.
  std::uint16_t dead = 0;
  {
    // The inner scope ends the fake's life and frees its port, but the number is kept, so
    // connecting to it is refused.
    testing::FakeHub gone_hub;
    dead = static_cast<std::uint16_t>(gone_hub.port());
  }
  auto refused = rt.block_on(hub_get_json(*client, dead, "/mcp/x"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("request to /mcp/x failed: ")) << refused.error();
  // A commit that found nobody to connect to was never sent: it says so, not that it may be written.
  auto unsent = rt.block_on(hub_post_write(*client, dead, "/mcp/file/commit", Json{{"a", 1}}, std::chrono::seconds(5)));
  ASSERT_FALSE(unsent);
  // The failure text is worked out from the path and the error string alone, so the error must
  // still tell "never connected" from "sent, with no answer". Only the former may promise that
  // nothing was written.
  const std::string text = hub_write_failure_text("/mcp/file/commit", unsent.error());
  EXPECT_NE(text.find("\nstatus: not written (the Hub could not be reached, so nothing was sent"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("status: unknown"), std::string::npos) << text;
  // Nor was a commit that the Hub's stop kept from its file, answered as the stop answers.
  hub.answer("/mcp/file/commit", 503, "the Hub is stopping; this write was called off before it replaced /d/q.pptx");
  auto stopped = rt.block_on(hub_post_write(*client, port, "/mcp/file/commit", Json{{"a", 1}}, std::chrono::seconds(5)));
  ASSERT_FALSE(stopped);
  const std::string stopped_text = hub_write_failure_text("/mcp/file/commit", stopped.error());
  // The status is the closing line, so the check is on the end of the text. It advises sending
  // again, which is right only because the write is known not to have happened.
  EXPECT_TRUE(stopped_text.ends_with("\nstatus: not written (the Hub stopped before writing it; send it again once the "
                                     "Hub runs)"))
      << stopped_text;
}

TEST_F(HubClientTest, ABodyPastTheHubsCapIsRefusedUnsentWithTheCap) {
  testing::FakeHub hub;
  hub.answer("/mcp/op", 200, "{\"ok\":true}");
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const auto port = static_cast<std::uint16_t>(hub.port());
  // Serialized, this is 5242880 characters plus the 12 bytes of {"title":""}, which gives the
  // 5242892 in the expected message.
  const Json big{{"title", std::string(5 * 1024 * 1024, 'x')}};
  auto refused = rt.block_on(hub_post_json(*client, port, "/mcp/op", big));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("refused: this call's data is 5.0 MB (5242892 bytes) and the Hub takes at most "
                                          "2.0 MB (2097152 bytes) in one call;"))
      << refused.error();
  EXPECT_NE(refused.error().find("chart_data_path"), std::string::npos) << refused.error();
  // The size is checked before anything goes out, so the fake sees no request at all. The Hub's
  // own 413 reply is a separate path.
  EXPECT_TRUE(hub.requests().empty());
  // At the cap it is sent.
  const Json fits{{"t", std::string(kHubBodyCap - 8, 'x')}};
  // Guards the arithmetic above: if the writer added any blanks, the next check would no longer
  // test the boundary.
  ASSERT_EQ(base::json::write(fits).size(), kHubBodyCap);
  EXPECT_TRUE(rt.block_on(hub_post_json(*client, port, "/mcp/op", fits)).has_value());
}

// Follows one Hub through its probe outcomes and shows when ensuring a running Hub returns at once
// and when it goes on towards a launch.
TEST_F(HubClientTest, ProbesAndTheFastPath) {
  testing::FakeHub hub;
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const auto port = static_cast<std::uint16_t>(hub.port());
  EXPECT_EQ(rt.block_on(hub_probe_port(*client, port)).kind, ProbeOutcome::Kind::ok);
  hub.publish(home_.home());
  home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");  // no effect while the Hub answers
  // The published port is probed first and returned if it answers, so the autolaunch switch is not
  // consulted.
  EXPECT_EQ(rt.block_on(hub_ensure_running(*client)).value(), port);
  // The health check that just ran is the latest request, and it went out without a token header.
  EXPECT_EQ(hub.requests().back().header("x-halvestrom-token"), std::nullopt);

  hub.answer("/mcp/port", 401, "");
  auto probe = rt.block_on(hub_probe_port(*client, port));
  // A reply with a bad status is kept apart from a failed connection, and the status travels with
  // it.
  EXPECT_EQ(probe.kind, ProbeOutcome::Kind::status);
  EXPECT_EQ(probe.status, 401);
  // A Hub that answers 401 does not serve: the call goes on to the gate.
  auto gated = rt.block_on(hub_ensure_running(*client));
  ASSERT_FALSE(gated);
  EXPECT_TRUE(gated.error().starts_with("Hub is not running and auto-launch is disabled (HALVESTROM_MCP_NO_AUTOLAUNCH=1). "
                                        "Ask the user to open Halvestrom, then retry.\ndiagnostics:"));
  // The switch is checked before the launcher does any work, so no lock is left behind.
  EXPECT_FALSE(std::filesystem::exists(file("mcp-launch.lock")));
  // The port file is untouched too, whereas a launch that is allowed to go ahead empties it.
  EXPECT_EQ(testing::read_bytes(file("mcp-port")), std::to_string(port) + "\n");

  // An empty value still counts, because the mere presence of the variable is the sandbox sign.
  home_.env().set("SANDBOX", "");
  std::uint16_t dead = 0;
  {
    testing::FakeHub gone_hub;
    dead = static_cast<std::uint16_t>(gone_hub.port());
  }
  // The same refused connection gives two outcomes: denied while a sandbox sign is set, and
  // unreachable once it is removed.
  EXPECT_EQ(rt.block_on(hub_probe_port(*client, dead)).kind, ProbeOutcome::Kind::denied);
  home_.env().unset("SANDBOX");
  auto unreachable = rt.block_on(hub_probe_port(*client, dead));
  EXPECT_EQ(unreachable.kind, ProbeOutcome::Kind::unreachable);
  // The system's reason is in the text, so a sandbox's refusal can be told from an absent Hub.
  EXPECT_NE(unreachable.error.find("Connection refused"), std::string::npos) << unreachable.error;
}

// Adds a clock that moves on by itself, so the waits of a start can run to their end without the
// test taking that long.
class HubClientStart : public HubClientTest {
 protected:
  void SetUp() override {
    HubClientTest::SetUp();
    clock_.set_auto_advance(true, std::chrono::milliseconds(20));
  }
  // The fake clock for waits that must run out; the real one where a child has to get to run.
  base::Result<std::uint16_t> ensure(bool real_time = false) {
    // A null clock leaves the runtime on real time. A child process does not follow the fake
    // clock, so with that one the wait could run out before the script has done anything.
    base::Runtime rt(base::Runtime::Options{.clock = real_time ? nullptr : &clock_});
    auto client = hub_client_new(rt);
    return rt.block_on(hub_ensure_running(*client));
  }
  base::FakeClock clock_;
};

// A start with no executable to be found must fail with the paths it searched and must clean up
// after itself.
TEST_F(HubClientStart, NoCandidate) {
  mcp_set_running_executable_for_tests((home_.home() / "not-there").string());
  // A port left over from an earlier run. It has to fail its probe before the launcher takes over,
  // and the launcher then clears it.
  testing::write_bytes(file("mcp-port"), "1\n");
  auto out = ensure();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(),
            "Halvestrom is not installed where this adapter can find it, so Hub could not be started. Searched: " +
                (home_.home() / "not-there").string() + ". Ask the user to install Halvestrom and open it once. " +
                mcp_port_file_status());
  // The launcher emptied the port file and let the lock go.
  EXPECT_EQ(testing::read_bytes(file("mcp-port")), "");
  EXPECT_FALSE(std::filesystem::exists(file("mcp-launch.lock")));
}

// An exit before any port is served ends the wait early, and the exit code is reported. The
// elapsed milliseconds vary from run to run, so only the text around them is compared.
TEST_F(HubClientStart, ExitWithoutAHub) {
  fake_app("exit 3");
  auto out = ensure(true);
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().find("ms after launch (exit code: 3) without serving the MCP bridge. Ask the user to start "
                             "Halvestrom once, by running `pelnor` in a terminal, then retry. \ndiagnostics:"),
            std::string::npos)
      << out.error();
  EXPECT_TRUE(out.error().starts_with("Halvestrom exited "));
  // A failed start gives the lock back, so the next attempt need not wait for it to go stale.
  EXPECT_FALSE(std::filesystem::exists(file("mcp-launch.lock")));
}

// A Hub that cannot start says why on its standard error: its last lines are in the message.
TEST_F(HubClientStart, AHubThatCannotStartIsReportedWithItsReason) {
  std::string noise;
  // Far more lines than the message may hold, so the check covers which of them are kept as well
  // as the limit.
  for (int i = 0; i < 200; ++i) noise += "echo 'starting step " + std::to_string(i) + " of many' >&2\n";
  // The leading line feed makes an empty line, which does not use up one of the quoted places.
  fake_app(noise + "printf '\\n[app] failed to write mcp-port file: " + file("mcp-port").string() +
           ": No space left on device\\n' >&2\nexit 101");
  auto out = ensure(true);
  ASSERT_FALSE(out);
  const std::string& text = out.error();
  // Five lines are quoted, oldest first: steps 196 to 199 and the final reason.
  EXPECT_NE(text.find("ms after launch (exit code: 101) without serving the MCP bridge. Its last output: \"starting "
                      "step 196 of many\" / \"starting step 197 of many\" / \"starting step 198 of many\" / \"starting "
                      "step 199 of many\" / \"[app] failed to write mcp-port file: " +
                      file("mcp-port").string() +
                      ": No space left on device\". Ask the user to start Halvestrom once, by running `pelnor` in a "
                      "terminal, then retry. \ndiagnostics:"),
            std::string::npos)
      << text;
  // A few lines only, however much the Hub wrote.
  EXPECT_EQ(text.find("step 195 "), std::string::npos);
}

// The started process may exit at once if a Hub is already serving. With a port in the file that
// answers its probe, exit code 0 is a success and not an early death.
TEST_F(HubClientStart, AdoptsTheHubAHandOverPublished) {
  testing::FakeHub hub;
  // The script writes the port only once it runs, which is after the launcher has emptied the
  // file, so the value survives.
  fake_app("printf '%s\\n' " + std::to_string(hub.port()) + " > '" + file("mcp-port").string() + "'\nexit 0");
  EXPECT_EQ(ensure(true).value(), hub.port());
}

TEST_F(HubClientStart, StartedAppGetsSilentBootAndNullStreams) {
  testing::FakeHub hub;
  const auto record = file("record");
  // The script records its arguments, environment and open descriptors before it publishes the
  // port. In that order the record is complete by the time the call returns. The listing comes
  // from /proc, so this test needs Linux.
  fake_app("{ echo \"$@\"; echo \"mode=${HALVESTROM_MCP_MODE-unset} silent=$HALVESTROM_SILENT_BOOT "
           "release=$HALVESTROM_STDERR_TO_LAUNCHER\"; ls -l /proc/$$/fd; } > '" +
           record.string() + "'\nprintf '%s\\n' " + std::to_string(hub.port()) + " > '" + file("mcp-port").string() + "'");
  // Set in the parent on purpose, to show that the child does not inherit it. The script prints
  // "unset" only when the variable is truly missing, not when it is empty.
  home_.env().set("HALVESTROM_MCP_MODE", "1");
  EXPECT_EQ(ensure(true).value(), hub.port());
  const std::string seen = testing::read_bytes(record);
  EXPECT_TRUE(seen.starts_with("--silent-boot\nmode=unset silent=1 release=1\n")) << seen;
  // Only the standard streams (and the shell's own redirection) are open: none of ours but
  // the pipe on standard error that the adapter reads the start's messages from.
  EXPECT_EQ(seen.find("socket:"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" 2 -> pipe:"), std::string::npos) << seen;
  // Equal first and last positions mean that exactly one pipe is listed, the one on standard
  // error.
  EXPECT_EQ(seen.find("pipe:"), seen.rfind("pipe:")) << seen;
}

TEST_F(HubClientStart, WaitsOutAnotherLauncher) {
  // A fresh lock of another process: no child is started, and a port that never answers ends
  // the wait with the port-seen message.
  testing::write_bytes(file("mcp-launch.lock"), "1\n" + std::to_string(clock_.unix_ms()) + "\n");
  std::uint16_t dead = 0;
  {
    testing::FakeHub gone_hub;
    dead = static_cast<std::uint16_t>(gone_hub.port());
  }
  // A port that parses but refuses connections moves the wait past the "no port file" stage and
  // into the health check.
  testing::write_bytes(file("mcp-port"), std::to_string(dead));
  auto out = ensure();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().starts_with("Hub published port " + std::to_string(dead) +
                                      " but never answered its health check (stage: port published, bridge not "
                                      "serving). Ask the user to start Halvestrom once, by running `pelnor` in a "
                                      "terminal, then retry. Do not launch it yourself.\ndiagnostics:"))
      << out.error();
  // The lock belongs to the other launcher, so a caller that merely waited must not remove it.
  EXPECT_TRUE(std::filesystem::exists(file("mcp-launch.lock")));

  // With the file gone, the same wait ends at the earlier stage, and the message says so.
  std::filesystem::remove(file("mcp-port"));
  auto none = ensure();
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().starts_with("Hub was launched but never published a port within 30s (stage: no port file — "))
      << none.error();
}

TEST(ListenerOwner, TheListenersThat127001Reaches) {
  const auto v4 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    TcpListener l;
    l.address = {a, b, c, d};
    return l;
  };
  const auto v6 = [](std::array<std::uint8_t, 16> address) {
    TcpListener l;
    l.v6 = true;
    l.address = address;
    return l;
  };
  struct Case {
    const char* what;
    TcpListener listener;
    bool reaches;
  };
  // An IPv4 wildcard or exact match reaches, and so does the IPv6 wildcard, which can take IPv4
  // connections. A mapped address has FF FF in bytes 10 and 11 and the IPv4 address in the last
  // four, and is judged by that address. [::1] is loopback too, but an IPv4 connection does not
  // arrive there.
  const Case cases[] = {
      {"127.0.0.1", v4(127, 0, 0, 1), true},
      {"0.0.0.0", v4(0, 0, 0, 0), true},
      {"127.0.0.2", v4(127, 0, 0, 2), false},
      {"a LAN address", v4(192, 168, 1, 4), false},
      {"[::] (dual-stack)", v6({}), true},
      {"[::ffff:127.0.0.1]", v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1}), true},
      {"[::ffff:0.0.0.0]", v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}), true},
      {"[::1]", v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
      {"[fe80::1]", v6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(listener_reaches_loopback_v4(c.listener), c.reaches) << c.what;

  // Ours on 127.0.0.1 and another user's on [::] of the same port: the port is refused.
  TcpListener ours = v4(127, 0, 0, 1);
  ours.port = 5000;
  ours.uid = 1000;
  TcpListener theirs = v6({});
  theirs.port = 5000;
  theirs.uid = 65534;
  TcpListener elsewhere = theirs;
  elsewhere.port = 5001;
  // One foreign listener is enough, even beside our own on the more exact address, and its uid is
  // returned for the message.
  EXPECT_EQ(foreign_listener_uid({ours, theirs}, 5000, 1000), 65534u);
  // The same foreign owner on port 5001 has no bearing on port 5000.
  EXPECT_EQ(foreign_listener_uid({ours, elsewhere}, 5000, 1000), std::nullopt);
}

// The system's own table: a listener of this user on the dual-stack wildcard is found and ours.
TEST(ListenerOwner, ReadsTheSystemsListenersOfBothFamilies) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // Set explicitly, because the default for IPv6-only sockets is a system setting and the test
  // needs the dual-stack form.
  const int off = 0;
  ASSERT_EQ(::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
  // Zeroed, so the port is 0 and the system picks a free one; it is read back after the bind.
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_any;
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // The socket address holds the port in network byte order, while the lookup functions take it in
  // host order.
  const std::uint16_t port = ntohs(addr.sin6_port);
  auto listeners = tcp_listeners_on(port);
  ASSERT_TRUE(listeners.has_value());
  ASSERT_EQ(listeners->size(), 1u);
  EXPECT_TRUE((*listeners)[0].v6);
  EXPECT_TRUE(listener_reaches_loopback_v4((*listeners)[0]));
  EXPECT_EQ(loopback_listener_uid(port), ::geteuid());
  // No value means no objection, so a call to this port may go ahead.
  EXPECT_EQ(foreign_listener_error(port), std::nullopt);
  ::close(fd);
}

// A listener of another user never gets the token, nor any request: a scripted table.
TEST_F(HubClientTest, AScriptedForeignListenerGetsNoRequest) {
  testing::FakeHub hub;
  const auto port = static_cast<std::uint16_t>(hub.port());
  // Replaces the system's table for every lookup until it is reset. The port is captured by value,
  // so the function does not depend on this test's locals.
  mcp_set_listener_source_for_tests([port](std::uint16_t asked) -> std::optional<std::vector<TcpListener>> {
    TcpListener wildcard;
    wildcard.v6 = true;
    wildcard.port = port;
    wildcard.uid = 65534;
    // An empty list says that nobody listens, which differs from returning no value at all.
    if (asked != port) return std::vector<TcpListener>{};
    return std::vector<TcpListener>{wildcard};
  });
  // A token is in place, so a request that slipped through would have one to carry.
  testing::write_bytes(file("mcp-token"), "secret");
  base::Runtime rt;
  auto client = hub_client_new(rt);
  const std::string refusal = "127.0.0.1:" + std::to_string(port) + " is served by another user's process (uid 65534)";
  // The probe reports the bare reason, while a call puts its path in front of the same text.
  EXPECT_EQ(rt.block_on(hub_probe_port(*client, port)).error, refusal);
  EXPECT_EQ(rt.block_on(hub_post_json(*client, port, "/mcp/x", Json::object())).error(),
            "request to /mcp/x failed: " + refusal);
  // Put back before the test ends, because later tests need the system's own table.
  mcp_set_listener_source_for_tests({});
  EXPECT_TRUE(hub.requests().empty());
}

// The same with real listeners of another user, on 127.0.0.1 and on the dual-stack [::].
TEST_F(HubClientTest, ForeignListenerIsRefused) {
  // Only root can switch the child to another user, so elsewhere the test is skipped and does not
  // fail.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  for (const bool dual_stack : {false, true}) {
    // Carries the port chosen in the child back to the parent.
    int ports[2];
    ASSERT_EQ(::pipe(ports), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // The group is changed first, because after giving up root the process could no longer
      // change it. The child leaves through _exit so that it does not run the test program's own
      // exit handlers.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      int fd = -1;
      std::uint16_t p = 0;
      if (dual_stack) {
        fd = ::socket(AF_INET6, SOCK_STREAM, 0);
        const int off = 0;
        (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_any;
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) ::_exit(3);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        // Sent to the parent only after listen has succeeded, so once the number arrives the
        // listener is already in the system's table.
        p = ntohs(addr.sin6_port);
      } else {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Bound to the exact loopback address, where the other round uses the IPv6 wildcard. Both
        // have to be recognised as reachable.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) ::_exit(3);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        p = ntohs(addr.sin_port);
      }
      (void)!::write(ports[1], &p, sizeof p);
      ::pause();
      ::_exit(0);
    }
    std::uint16_t port = 0;
    // Blocks until the child has reported its port, so no sleep or retry is needed before the
    // lookups.
    ASSERT_EQ(::read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    const std::string refusal =
        "127.0.0.1:" + std::to_string(port) + " is served by another user's process (uid 65534)";
    EXPECT_EQ(loopback_listener_uid(port), 65534u) << dual_stack;
    EXPECT_EQ(foreign_listener_error(port), refusal);
    base::Runtime rt;
    auto client = hub_client_new(rt);
    testing::write_bytes(file("mcp-token"), "secret");
    auto probe = rt.block_on(hub_probe_port(*client, port));
    // A foreign owner is reported as unreachable and not as a status, since no request was made
    // that could have had one.
    EXPECT_EQ(probe.kind, ProbeOutcome::Kind::unreachable);
    EXPECT_EQ(probe.error, refusal);
    EXPECT_EQ(rt.block_on(hub_get_json(*client, port, "/mcp/x")).error(), "request to /mcp/x failed: " + refusal);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ports[0]);
    ::close(ports[1]);
  }
}

// Checks the whole block for a bare home, then the lines that change once a port, a token, an
// install and the autolaunch switch are present.
TEST_F(HubClientTest, DiagnosticsBlock) {
  // With the folder variables cleared there are no install folders to list, which is why the block
  // below names only the home folder's path and PATH.
  EXPECT_TRUE(mcp_install_dirs().empty());
  const std::string port_file = file("mcp-port").string();
  EXPECT_EQ(mcp_port_file_status(),
            "\ndiagnostics:\n  port_file: " + port_file +
                "\n  port: absent/empty (Hub has not published a port)\n  mcp_token: absent\n  install: not found — "
                "searched " +
                (*app::user_home_dir() / ".local/bin/pelnor").string() +
                ", \"pelnor\" in each folder of PATH\n  autolaunch: enabled — the adapter starts Hub itself on the "
                "first call that needs it\n  "
                "note: no manual launch or file hunting needed — report this block instead.");
  testing::write_bytes(file("mcp-port"), "5847\n");
  testing::write_bytes(file("mcp-token"), "tok");
  const auto local = home_.home() / "local";
  home_.env().set("LOCALAPPDATA", local.string());
  home_.env().set("PROGRAMFILES", "/pf");
  std::filesystem::create_directories(local / "Programs" / "Pelnor");
  // An empty file is enough, because being there is all that counts as installed.
  testing::write_bytes(local / "Programs" / "Pelnor" / "pelnor", "");
  home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "true");
  const std::string block = mcp_port_file_status();
  // Any accepted value is shown as "=1", although the variable holds "true" here.
  EXPECT_NE(block.find("\n  port: 5847\n  mcp_token: present\n  install: " + (local / "Programs/Pelnor/pelnor").string() +
                       "\n  autolaunch: disabled (HALVESTROM_MCP_NO_AUTOLAUNCH=1)\n"),
            std::string::npos)
      << block;
  // The block says that a token is present but must never print its value.
  EXPECT_EQ(block.find("tok\n"), std::string::npos);
  // The candidates are listed whether or not they exist: two under LOCALAPPDATA, then one under
  // PROGRAMFILES. The first of them is not on disk, so the block above names the second.
  EXPECT_EQ(mcp_install_dirs(), (std::vector<std::string>{(local / "Pelnor/pelnor").string(),
                                                           (local / "Programs/Pelnor/pelnor").string(), "/pf/Pelnor/pelnor"}));
  // The switch is matched exactly: "1" and "true" disable autolaunch, while another spelling, or a
  // word such as "yes", leaves it enabled.
  for (const char* v : {"TRUE", "0", "yes"}) {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", v);
    EXPECT_FALSE(mcp_autolaunch_disabled()) << v;
  }
}

// A sandbox is told by its environment variables, and a blocked network by phrases in the error
// text.
TEST(HubDiagnostics, SandboxSignsAndRefusalPhrases) {
  testing::ScopedEnv env;
  for (const char* v : {"CODEX_SANDBOX", "CODEX_THREAD_ID", "CHATGPT_LOCAL_WORKSPACE", "CURSOR_SANDBOX", "SANDBOX",
                        "APP_SANDBOX_CONTAINER_ID"}) {
    env.unset(v);
  }
  EXPECT_FALSE(mcp_detect_sandbox());
  // Presence decides and not content, so an empty value is a sign as well.
  env.set("SANDBOX", "");
  EXPECT_TRUE(mcp_detect_sandbox());
  // A plain refusal is also what an absent Hub gives, so it must not be read as a sandbox blocking
  // the network.
  EXPECT_FALSE(mcp_classify_network_error("Couldn't connect to server: Connection refused"));
  // Phrases are found in any letter case and anywhere in the text, as the next line shows with
  // "Blocked" in the middle.
  EXPECT_TRUE(mcp_classify_network_error("PERMISSION DENIED"));
  EXPECT_TRUE(mcp_classify_network_error("request Blocked by policy"));
  EXPECT_TRUE(mcp_classify_network_error("Network is unreachable"));
  EXPECT_FALSE(mcp_classify_network_error(""));
}

}  // namespace
}  // namespace pelnor::mcp
