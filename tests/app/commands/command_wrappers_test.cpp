// The declared wrappers of the synchronous command families, row by row: each one bound to a
// recording body shows its keys, kinds, order, injected values and reply form; the commands the
// Hub binds give the same argument errors; and the edge cases of the raw and attachment rows.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>

#include "account/hub_login.h"
#include "base/encode.h"
#include "commands/command_rows.h"
#include "commands/wrapper.h"
#include "projects/workspaces.h"
#include "testing/image_fixtures.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::commands {
namespace command_wrappers_test {

using base::json::Json;

std::string arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}
std::string missing_key(std::string_view command, std::string_view key) {
  return arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

// For each kind: a value it accepts, the value read from it, and a value of another JSON type
// with the reason it is refused (none for the JSON-value kinds, which accept everything).
struct KindCase {
  Json given;
  Json read;
  std::optional<Json> wrong;
  std::string reason;
};

KindCase kind_case(ArgKind kind, std::string_view key) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::OptionalText:
      return {Json("v-" + std::string(key)), Json("v-" + std::string(key)), Json(7),
              "invalid type: integer `7`, expected a string"};
    case ArgKind::Boolean:
    case ArgKind::OptionalBoolean:
      return {Json(true), Json(true), Json("yes"), "invalid type: string \"yes\", expected a boolean"};
    case ArgKind::Number:
    case ArgKind::OptionalNumber:
      return {Json(1.5), Json(1.5), Json("1"), "invalid type: string \"1\", expected f64"};
    case ArgKind::U32:
    case ArgKind::OptionalU32:
      return {Json(7), Json(7), Json(-1), "invalid value: integer `-1`, expected u32"};
    case ArgKind::U64:
    case ArgKind::OptionalU64:
      return {Json(7), Json(7), Json(1.5), "invalid type: floating point `1.5`, expected u64"};
    case ArgKind::JsonValue:
    case ArgKind::OptionalJsonValue:
      return {Json{{"k", Json::array({1, nullptr})}}, Json{{"k", Json::array({1, nullptr})}}, std::nullopt, ""};
    case ArgKind::Texts:
      return {Json::array({"a", "b"}), Json::array({"a", "b"}), Json("a"), "invalid type: string \"a\", expected a sequence"};
    case ArgKind::U32List:
      return {Json::array({1, 2}), Json::array({1, 2}), Json("x"), "invalid type: string \"x\", expected a sequence"};
  }
  return {};
}

// An argument as the recording body saw it, for comparing and printing: absent is "(absent)".
Json seen(const ArgValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Json("(absent)");
        } else {
          return Json(v);
        }
      },
      value);
}

struct Recorded {
  std::mutex mutex;
  std::vector<Json> calls;  // each call: [[key, value], ...]
};

// The wrapper of `spec` in a table of its own, over a body that records what it got and answers
// a value (bytes for the raw form).
CommandTable recording_table(const WrapperSpec& spec, std::shared_ptr<Recorded> recorded) {
  CommandTable table;
  const bool raw = spec.reply == ReplyForm::RawOrMessage;
  bind_wrapper(table, spec.name, [recorded, raw](WrappedCall& call) -> Outcome {
    Json args = Json::array();
    for (const auto& [key, value] : call.args()) args.push_back(Json::array({std::string(key), seen(value)}));
    {
      std::lock_guard lock(recorded->mutex);
      recorded->calls.push_back(std::move(args));
    }
    if (raw) return Answer(platform::Bytes{});
    return Answer(Json("answer"));
  });
  return table;
}

class CommandTablesRows : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    start({"pelnor", "--silent-boot"});
    make_window("page");
  }

  // One call through `table` from the page "page" (or from another web view of its window).
  platform::Reply dispatch(const CommandTable& table, const platform::AppHandle& app, std::string_view name,
                           platform::InvokeBody body, std::string webview = "page") const {
    auto promise = std::make_shared<std::promise<platform::Reply>>();
    platform::InvokeRequest r;
    r.name = std::string(name);
    r.body = std::move(body);
    r.window_label = "page";
    r.webview_label = std::move(webview);
    r.responder = platform::Responder(r.name, [promise](platform::Reply reply) { promise->set_value(std::move(reply)); });
    auto answer = promise->get_future();
    if (!table.dispatch(app, r)) return platform::Reply::error("(not in the table)");
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return platform::Reply::error("(no answer)");
    return answer.get();
  }

  // The argument errors of `spec`: each key in turn missing (or, optional, of the wrong kind)
  // after good values for the keys before it and bad ones after it, so that only the first bad
  // argument may be reported; and a raw body, refused on the first key.
  void expect_argument_errors(const WrapperSpec& spec, const std::function<platform::Reply(platform::InvokeBody)>& send) const {
    for (std::size_t i = 0; i < spec.args.size(); ++i) {
      const ArgSpec& bad = spec.args[i];
      const KindCase bad_case = kind_case(bad.kind, bad.key);
      const bool optional = arg_kind_optional(bad.kind);
      if (optional && !bad_case.wrong) continue;  // an optional JSON value cannot be wrong
      Json body = Json::object();
      for (std::size_t j = 0; j < i; ++j) body[std::string(spec.args[j].key)] = kind_case(spec.args[j].kind, spec.args[j].key).given;
      if (optional) body[std::string(bad.key)] = *bad_case.wrong;
      for (std::size_t j = i + 1; j < spec.args.size(); ++j) {
        const KindCase later = kind_case(spec.args[j].kind, spec.args[j].key);
        if (later.wrong) body[std::string(spec.args[j].key)] = *later.wrong;
      }
      SCOPED_TRACE(std::string(spec.name) + " " + body.dump());
      const platform::Reply reply = send(body);
      EXPECT_FALSE(reply.ok);
      EXPECT_EQ(reply.value(), Json(optional ? arg_error(spec.name, bad.key, bad_case.reason) : missing_key(spec.name, bad.key)));
      if (!optional && bad_case.wrong) {
        body[std::string(bad.key)] = *bad_case.wrong;
        EXPECT_EQ(send(body).value(), Json(arg_error(spec.name, bad.key, bad_case.reason)));
      }
    }
    if (!spec.args.empty()) {
      const std::string first(spec.args.front().key);
      EXPECT_EQ(send(platform::Bytes{1, 2, 3}).value(),
                Json(arg_error(spec.name, first,
                               "command " + std::string(spec.name) + " expected a value for key " + first +
                                   " but the IPC call used a bytes payload")))
          << spec.name;
    }
  }

  // Every row of `family`, bound to a recording body.
  void check_rows_with_recording_bodies(const WrapperFamily& family) {
    for (const WrapperSpec& spec : family.rows) {
      SCOPED_TRACE(std::string(spec.name));
      auto recorded = std::make_shared<Recorded>();
      const CommandTable table = recording_table(spec, recorded);
      EXPECT_EQ(table.kind(spec.name), spec.bound_as);
      const auto send = [&](platform::InvokeBody body) { return dispatch(table, app(), spec.name, std::move(body)); };

      // Good values (and a key nobody reads) reach the body in declaration order.
      Json body{{"extraKey", "ignored"}};
      Json expected = Json::array();
      for (const ArgSpec& arg : spec.args) {
        const KindCase c = kind_case(arg.kind, arg.key);
        body[std::string(arg.key)] = c.given;
        expected.push_back(Json::array({std::string(arg.key), c.read}));
      }
      const platform::Reply reply = send(body);
      ASSERT_TRUE(reply.ok) << reply.json;
      switch (spec.reply) {
        case ReplyForm::Null:
        case ReplyForm::NullOrMessage:
          EXPECT_EQ(reply.json, "null");
          EXPECT_FALSE(reply.raw.has_value());
          break;
        case ReplyForm::RawOrMessage:
          // Bytes as they are: an empty file is an empty body, not the JSON text null.
          ASSERT_TRUE(reply.raw.has_value());
          EXPECT_TRUE(reply.raw->empty());
          break;
        default:
          EXPECT_EQ(reply.json, "\"answer\"");
      }

      // Null for an optional kind is the same as an absent key; a required JSON value keeps null.
      Json nulls = body;
      Json expected_nulls = Json::array();
      for (const ArgSpec& arg : spec.args) {
        if (arg_kind_optional(arg.kind)) {
          nulls[std::string(arg.key)] = nullptr;
          expected_nulls.push_back(Json::array({std::string(arg.key), "(absent)"}));
        } else if (arg.kind == ArgKind::JsonValue) {
          nulls[std::string(arg.key)] = nullptr;
          expected_nulls.push_back(Json::array({std::string(arg.key), nullptr}));
        } else {
          expected_nulls.push_back(Json::array({std::string(arg.key), kind_case(arg.kind, arg.key).read}));
        }
      }
      EXPECT_TRUE(send(nulls).ok);
      // A command without keys takes a body that is not an object too.
      if (spec.args.empty()) {
        EXPECT_TRUE(send(Json::array({1})).ok);
      }

      const std::size_t good_calls = spec.args.empty() ? 3 : 2;
      expect_argument_errors(spec, send);
      std::lock_guard lock(recorded->mutex);
      ASSERT_EQ(recorded->calls.size(), good_calls) << "argument errors must never reach the body";
      EXPECT_EQ(recorded->calls[0], expected);
      EXPECT_EQ(recorded->calls[1], expected_nulls);
    }
  }

  // The rows the Hub binds: the same argument errors through its own table, and the kind the
  // wrapper declares. Argument errors never reach a body, so no body runs here.
  void check_bound_rows(const WrapperFamily& family) const {
    for (const WrapperSpec& spec : family.rows) {
      if (!command_table().contains(spec.name)) continue;
      SCOPED_TRACE(std::string(spec.name) + " as bound");
      EXPECT_EQ(command_table().kind(spec.name), spec.bound_as);
      expect_argument_errors(spec, [&](platform::InvokeBody body) {
        platform::InvokeRequest r;
        r.name = std::string(spec.name);
        r.body = std::move(body);
        r.window_label = r.webview_label = "page";
        return script().invoke_wait(std::move(r));
      });
    }
  }

  void check_family(const WrapperFamily& family, std::size_t rows) {
    EXPECT_EQ(family.rows.size(), rows) << family.title;
    check_rows_with_recording_bodies(family);
    check_bound_rows(family);
  }
};

TEST_F(CommandTablesRows, HubAndWindowCommands) { check_family(hub_window_wrappers(), 9); }
TEST_F(CommandTablesRows, TemplateSharingAndRecentFileCommands) { check_family(template_sharing_recent_wrappers(), 6); }
TEST_F(CommandTablesRows, ProjectCommands) { check_family(project_wrappers(), 10); }
TEST_F(CommandTablesRows, ProjectFileCommands) { check_family(project_file_wrappers(), 10); }
TEST_F(CommandTablesRows, ConversationAndAttachmentCommands) { check_family(conversation_wrappers(), 7); }
TEST_F(CommandTablesRows, ChartTemplateCommands) { check_family(chart_template_wrappers(), 6); }
TEST_F(CommandTablesRows, PresentationRecentFilesAndPictureCommands) { check_family(presentation_wrappers(), 7); }
TEST_F(CommandTablesRows, LivePresentationAndBrowserExtensionCommands) { check_family(live_presentation_wrappers(), 5); }
TEST_F(CommandTablesRows, AccountSessionCommands) { check_family(session_wrappers(), 5); }
TEST_F(CommandTablesRows, AccountSignInCommand) { check_family(sign_in_wrappers(), 1); }
TEST_F(CommandTablesRows, AiClientSetUpAndConnectorImportCommands) { check_family(ai_client_wrappers(), 5); }
TEST_F(CommandTablesRows, TemplateCommands) { check_family(template_wrappers(), 20); }
TEST_F(CommandTablesRows, HubUtilityCommands) { check_family(utility_wrappers(), 10); }

TEST_F(CommandTablesRows, EveryDeclaredWrapperIsOneSynchronousCommandRow) {
  std::set<std::string_view> names;
  for (const WrapperFamily* family : wrapper_families()) {
    for (const WrapperSpec& spec : family->rows) {
      SCOPED_TRACE(std::string(spec.name));
      EXPECT_TRUE(names.insert(spec.name).second) << "declared twice";
      const CommandRow* row = find_command_row(spec.name);
      ASSERT_NE(row, nullptr);
      // The sign-in is the one asynchronous row among them.
      EXPECT_EQ(row->kind, spec.name == "hub_login" ? RowKind::Async : RowKind::Sync);
      std::set<std::string_view> keys;
      for (const ArgSpec& arg : spec.args) EXPECT_TRUE(keys.insert(arg.key).second) << arg.key;
      // A declared command nobody binds yet is answered like an unknown name.
      if (!command_table().contains(spec.name)) {
        EXPECT_EQ(invoke(std::string(spec.name), Json::object(), "page").value(),
                  Json("Command " + std::string(spec.name) + " not found"));
      }
    }
  }
  EXPECT_EQ(names.size(), 101u);
}

TEST_F(CommandTablesRows, InjectedValuesComeFirstAndFailWithTheCommandLayersTexts) {
  // The calling window: another web view of the page's window is refused before anything is read.
  for (const char* name : {"hub_show_current_window", "get_window_boot"}) {
    auto recorded = std::make_shared<Recorded>();
    const CommandTable table = recording_table(*find_wrapper(name), recorded);
    EXPECT_EQ(dispatch(table, app(), name, Json::object(), "other-view").value(), Json("current webview is not a WebviewWindow"))
        << name;
    EXPECT_EQ(dispatch(command_table(), app(), name, Json::object(), "other-view").value(),
              Json("current webview is not a WebviewWindow"))
        << name;
    EXPECT_TRUE(recorded->calls.empty());
  }
  // Managed state that was never registered: the bound commands fail with the state text too.
  auto bare = platform::Builder().build(platform::AppContext{});
  ASSERT_TRUE(bare.has_value()) << bare.error();
  for (const char* name : {"hub_cancel_login", "hub_reopen_login", "get_window_boot"}) {
    EXPECT_EQ(dispatch(command_table(), bare->handle(), name, Json::object()).value(),
              Json(platform::AppHandle::state_not_managed_message("state", name)))
        << name;
  }
  // The calling web view's label reaches `take_page_crash`.
  CommandTable table;
  std::string label;
  bind_wrapper(table, "take_page_crash", [&label](WrappedCall& call) -> Outcome {
    label = call.webview_label();
    return Answer(Json(false));
  });
  EXPECT_EQ(dispatch(table, app(), "take_page_crash", Json::object(), "page").json, "false");
  EXPECT_EQ(label, "page");
}

TEST_F(CommandTablesRows, SessionRowsWithoutASignIn) {
  EXPECT_EQ(invoke("hub_cancel_login", Json{{"extra", 1}}, "page").json, "null");
  EXPECT_EQ(invoke("hub_reopen_login", Json::object(), "page").value(), Json("no login in progress"));
  EXPECT_EQ(invoke("hub_clear_session", Json::object(), "page").json, "null");
  EXPECT_EQ(invoke("hub_session_token", Json::object(), "page").json, "null");
  const platform::Reply status = invoke("hub_session_status", Json::object(), "page");
  EXPECT_EQ(status.json, R"({"signedIn":false,"name":null,"email":null,"degraded":false,"devAuthBypass":false})");
}

TEST_F(CommandTablesRows, SlideChartDecodeAnswersTheChartDataOrTheDecodersText) {
  EXPECT_EQ(invoke("slide_chart_decode", Json{{"payload", base::base64_encode(R"({"legacy":1})")}}, "page").value(),
            (Json{{"legacy", 1}}));
  EXPECT_TRUE(invoke("slide_chart_decode", Json{{"payload", "cGF5bG9hZA"}}, "page")
                  .value()
                  .get<std::string>()
                  .starts_with("payload is not base64: "));
  EXPECT_EQ(invoke("slide_chart_decode", Json{{"payload", ""}}, "page").value(), Json("empty chart data payload"));
}

// Attachments arrive as raw bodies with their project and name in headers and come back raw.
class CommandTablesAttachments : public CommandTablesRows {
 protected:
  void SetUp() override {
    CommandTablesRows::SetUp();
    home_.env().set("HOME", home_.home().string());
    root_ = std::filesystem::canonical(home_.home());
    id_ = projects::workspace_new_id();
    auto guard = projects::workspace_store().lock().value();
    guard->index.workspaces.push_back({id_, "Attachments", root_.string(), 0, {}, {}});
  }
  // The process-wide store outlives the test: leave it as it was found.
  void TearDown() override {
    {
      auto guard = projects::workspace_store().lock().value();
      std::erase_if(guard->index.workspaces, [&](const projects::Workspace& w) { return w.id == id_; });
    }
    CommandTablesRows::TearDown();
  }

  platform::Reply attach(platform::InvokeBody body, const std::string& name) const {
    platform::InvokeRequest r;
    r.name = "add_workspace_attachment";
    r.body = std::move(body);
    r.headers = {{"x-workspace-id", id_}, {"x-file-name", name}};
    r.window_label = r.webview_label = "page";
    return script().invoke_wait(std::move(r), std::chrono::seconds(60));
  }
  platform::Reply read(const std::string& path) const {
    return invoke("read_workspace_attachment", Json{{"workspaceId", id_}, {"path", path}}, "page");
  }

  std::filesystem::path root_;
  std::string id_;
};

TEST_F(CommandTablesAttachments, TheLimitIs25MiBAndFilesComeBackByteForByte) {
  EXPECT_EQ(attach(Json{{"x", 1}}, "a.txt").value(), Json("expected the file bytes as the request body"));

  constexpr std::size_t kLimit = 26214400;
  const platform::Reply at_limit = attach(platform::Bytes(kLimit, 'a'), "big.bin");
  ASSERT_TRUE(at_limit.ok) << at_limit.json;
  EXPECT_EQ(std::filesystem::file_size(root_ / "Attachments" / "big.bin"), kLimit);
  EXPECT_EQ(attach(platform::Bytes(kLimit + 1, 'a'), "bigger.bin").value(), Json("Attachments can be at most 25 MB."));
  EXPECT_FALSE(std::filesystem::exists(root_ / "Attachments" / "bigger.bin"));

  const platform::Bytes png = testing::png_file(testing::two_colour_image(3, 2, 0xff0000ffu, 0x8000ff00u));
  const platform::Reply stored = attach(png, "chart.png");
  ASSERT_TRUE(stored.ok) << stored.json;
  EXPECT_EQ(stored.value()["path"], "Attachments/chart.png");
  const platform::Reply back = read("Attachments/chart.png");
  ASSERT_TRUE(back.raw.has_value()) << back.json;
  EXPECT_EQ(*back.raw, png);

  ASSERT_TRUE(attach(platform::Bytes{}, "empty.txt").ok);
  const platform::Reply empty = read("Attachments/empty.txt");
  ASSERT_TRUE(empty.raw.has_value()) << empty.json;
  EXPECT_TRUE(empty.raw->empty());
}

}  // namespace command_wrappers_test
}  // namespace pelnor::commands
