/*
 * Drives a running shell from outside through its driver socket and checks that requests, events,
 * dialogs and faults reach the real application handle. A fixture runs the application loop on a
 * second thread while the test thread sends JSON requests as a client, then compares the replies
 * with what the handle itself reports. Windows are created through the handle, so a client sees
 * just what the shell holds. Later tests cover which peers and lines the socket accepts, and a
 * page that attaches over the same socket.
 */
#include "platform/driver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/shell/script.h"
#include "platform/unix_socket.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

using namespace std::chrono_literals;
using base::json::Json;
using base::json::OrderedJson;
using pelnor::testing::eventually;

// The loop runs on its own thread here, as in the real process; the test talks over the socket.
struct Running {
  Running() {
    Builder b;
    // The return value tells whether the command was handled: "status" uses the comma operator to
    // answer first and then return true, while an unknown name returns false without touching the
    // responder.
    b.invoke_handler([](AppHandle&, InvokeRequest& r) {
      if (r.name == "status") return r.responder.ok_ordered(OrderedJson{{"signedIn", false}, {"email", nullptr}}), true;
      if (r.name != "hub_instance_name") return false;
      r.responder.ok(Json{{"label", r.window_label}});
      return true;
    });
    b.on_menu_event([this](AppHandle&, const MenuEvent& e) { clicked = e.id; });
    app.emplace(std::move(b.build(AppContext{}).value()));
    handle = app->handle();
    // Answering each run event with prevent_exit() keeps the loop going after the last window
    // closes, so that the destructor decides when it ends.
    loop = std::thread([this] { (void)app->run([](AppHandle&, const RunEvent& e) { e.prevent_exit(); }); });
  }
  // The session must end before join(), which would otherwise wait forever on a loop that keeps
  // refusing to exit.
  ~Running() {
    ShellScript(*handle).end_session();
    loop.join();
  }
  // Optional because the application is built in the constructor body, after the builder has its
  // handlers.
  std::optional<App> app;
  std::optional<AppHandle> handle;
  std::thread loop;
  std::atomic<bool> ready{false};
  std::string clicked;
};

TEST(ShellDriver, SocketPathOnlyInEvaluationModeOrWhenTheContextsVariableNamesOne) {
  pelnor::testing::ScopedEnv env;
  env.unset("SHELL_DRIVER_TEST_SOCKET");
  AppContext context;
  context.driver_variable = "SHELL_DRIVER_TEST_SOCKET";
  EXPECT_EQ(shell_driver_socket(context, std::nullopt), std::nullopt);
  EXPECT_EQ(shell_driver_socket(context, std::filesystem::path("/h")), std::filesystem::path("/h/shell-driver.sock"));
  // An empty variable counts as unset and gives no socket, not an empty path.
  env.set("SHELL_DRIVER_TEST_SOCKET", "");
  EXPECT_EQ(shell_driver_socket(context, std::nullopt), std::nullopt);
  env.set("SHELL_DRIVER_TEST_SOCKET", "/run/x.sock");
  EXPECT_EQ(shell_driver_socket(context, std::nullopt), std::filesystem::path("/run/x.sock"));
  // The shell reads only the variable its application names.
  EXPECT_EQ(shell_driver_socket(AppContext{}, std::nullopt), std::nullopt);
}

TEST(ShellDriver, DrivesWindowsCommandsDialogsAndEvents) {
  pelnor::testing::TempDir dir;
  Running hub;
  auto driver = start_shell_driver(*hub.handle, dir.path() / "drv" / "shell-driver.sock");
  ASSERT_TRUE(driver) << driver.error();
  auto client = ShellDriverClient::connect((*driver)->socket_path()).value();
  // Events go to a connection of their own, which subscribes before anything is emitted so that
  // none is missed.
  auto watcher = ShellDriverClient::connect((*driver)->socket_path()).value();
  ASSERT_TRUE(watcher->request(Json{{"op", "subscribe"}}));

  WindowConfig main;
  main.label = "main";
  ASSERT_TRUE(hub.handle->create_window(main));
  const Json windows = client->request(Json{{"op", "windows"}}).value();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]["label"], "main");

  const Json reply = client->request(Json{{"op", "invoke"}, {"label", "main"}, {"name", "hub_instance_name"}}).value();
  EXPECT_EQ(reply, (Json{{"ok", true}, {"value", {{"label", "main"}}}}));
  // A command refused by the access list is still a successful driver request; the refusal is
  // carried in the reply's "value".
  const Json refused =
      client->request(Json{{"op", "invoke"}, {"label", "main"}, {"name", "plugin:window|minimize"}}).value();
  EXPECT_EQ(refused["value"], "Command plugin:window|minimize not allowed by ACL");

  ASSERT_TRUE(client->request(Json{{"op", "emit"}, {"event", "hub-command"}, {"payload", {{"id", 1}}}}));
  std::optional<Json> event;
  // The subscription also delivers messages without an "event" key, so these are skipped; the loop
  // stops when nothing arrives within 2 s, and the assertion below then fails.
  while ((event = watcher->next_event(2s)) && !event->contains("event")) {
  }
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["event"], "hub-command");
  EXPECT_EQ((*event)["label"], "main");
  EXPECT_EQ(client->request(Json{{"op", "events"}, {"label", "main"}})->size(), 1u);

  // The answer has to be scripted first: the blocking dialog call holds this thread, which could
  // then no longer send it.
  ASSERT_TRUE(client->request(Json{{"op", "dialog_answer"}, {"kind", "message"}, {"answer", "yes"}}));
  EXPECT_EQ(hub.handle->message_dialog_blocking(MessageDialog{}).answer, MessageAnswer::Yes);
  // The fault's text comes back from the handle's own show() with the prefix "shell refuses: ".
  ASSERT_TRUE(client->request(Json{{"op", "fault"}, {"operation", "show"}, {"label", "main"}, {"text", "x"}}));
  EXPECT_EQ(hub.handle->window("main")->show().error(), "shell refuses: x");

  auto clicked = client->request(Json{{"op", "menu_click"}, {"id", "quit"}});
  ASSERT_TRUE(clicked) << clicked.error();
  ASSERT_TRUE(client->request(Json{{"op", "close"}, {"label", "main"}}));
  // The window may disappear some time after the close request is answered, so its absence is
  // polled for.
  EXPECT_TRUE(eventually([&] { return !hub.handle->window("main"); }, 5s));
  EXPECT_EQ(hub.clicked, "quit");
  EXPECT_FALSE(client->request(Json{{"op", "window"}, {"label", "main"}}));
  EXPECT_EQ(client->request(Json{{"op", "nope"}}).error(), "unknown op `nope`");
}

TEST(ShellDriver, ForeignPeersAndOversizedLinesAreCutOff) {
  pelnor::testing::TempDir dir;
  Running hub;
  auto driver = start_shell_driver(*hub.handle, dir.path() / "shell-driver.sock").value();
  // Expecting a uid other than the process's own makes this very process look like a foreign peer.
  driver->set_expected_uid(::getuid() + 1);
  auto foreign = ShellDriverClient::connect(driver->socket_path()).value();
  // Connecting still works for a foreign peer; it is the request that gets no answer.
  EXPECT_FALSE(foreign->request(Json{{"op", "windows"}}, 2s));
  driver->set_expected_uid(::getuid());

  const int fd = unix_socket::connect_to(driver->socket_path(), 1s).value();
  // Two bytes over the limit and without a newline, so the driver has to give up on length alone,
  // before any line is complete.
  const std::string huge(kDriverMaxLine + 2, 'x');
  (void)unix_socket::send_all(fd, huge);
  std::string buffer;
  auto line = unix_socket::read_line(fd, buffer, 1024, 5s);
  EXPECT_TRUE(!line || !*line);  // dropped without an answer
  ::close(fd);
  // Dropping one connection must leave the driver serving new ones.
  auto fine = ShellDriverClient::connect(driver->socket_path()).value();
  EXPECT_TRUE(fine->request(Json{{"op", "windows"}}));
}

TEST(ShellDriver, RemotePageAttachesByPageAndReactsOverTheSocket) {
  pelnor::testing::TempDir dir;
  Running hub;
  auto driver = start_shell_driver(*hub.handle, dir.path() / "shell-driver.sock").value();
  auto page = pelnor::testing::RemotePage::attach(driver->socket_path(), {"", "control-panel.html"}).value();
  // On "ping" the page calls `hub_instance_name` with the event's payload wrapped, here {"n": 3}.
  // It is registered before any window exists, so no event can come too early.
  page->react({"ping", "hub_instance_name", [](const Json& p) { return Json{{"n", p}}; }, 0ms, false});
  // Attaching goes by page address, and no window shows control-panel.html yet.
  EXPECT_FALSE(page->wait_attached(50ms));
  WindowConfig panel;
  panel.label = "popover-control-panel-1";
  // This address is what the page is matched on; the label is learned from the window afterwards.
  panel.url = "control-panel.html";
  ASSERT_TRUE(hub.handle->create_window(panel));
  ASSERT_TRUE(page->wait_attached(5s));
  EXPECT_EQ(page->label(), "popover-control-panel-1");
  EXPECT_EQ(page->call("hub_instance_name").value(), (Json{{"label", "popover-control-panel-1"}}));
  ASSERT_TRUE(hub.handle->emit("ping", 3));
  ASSERT_TRUE(page->wait_for_event("ping", 5s));
  ASSERT_TRUE(eventually([&] { return !page->reaction_replies().empty(); }, 5s));
  ASSERT_EQ(page->reaction_replies().size(), 1u);
  EXPECT_TRUE(page->reaction_replies()[0].ok);

  // Ordered records cross the socket with their key order.
  EXPECT_EQ(page->call("status").json, R"({"signedIn":false,"email":null})");
  // The key "z" comes before "a" on purpose: an object that sorts its keys would turn them round,
  // and the text comparison would show it.
  ASSERT_TRUE(hub.handle->emit_ordered("bridge-status", OrderedJson{{"z", 1}, {"a", 2}}));
  auto ordered = page->wait_for_event("bridge-status", 5s);
  ASSERT_TRUE(ordered);
  EXPECT_EQ(ordered->text, R"({"z":1,"a":2})");
  // The earlier "ping" is still found after a later event was waited for, so received events are
  // kept.
  EXPECT_EQ(page->wait_for_event("ping", 1s)->text, "3");
}

}  // namespace
}  // namespace pelnor::platform
