#pragma once
// An evaluation Hub signed in against the fake account service, serving the chart handlers on
// its local API port, with helpers to call it over HTTP while the shell loop keeps running and
// to put a chart window with a scripted page in place.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "api/bridge_access.h"
#include "app/mcp_token.h"
#include "api/handlers/surfaces.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/shell/fake_page.h"
#include "tests/app/api/api_client.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::api::handlers {

using base::json::Json;
using namespace std::chrono_literals;
using api_test::Answer;

class ChartHandlers : public testing_hub::HubFixture {
 protected:
  virtual bool signed_in() const { return true; }
  void SetUp() override {
    if (signed_in()) {
      testing::sign_in_to(home_, fake_);
    } else {
      for (const char* name : {"HALVESTROM_SESSION_TOKEN", "HALVESTROM_SESSION_STORE"}) home_.env().unset(name);
      home_.env().set("HOME", home_.home().string());
    }
    start({"pelnor", "--silent-boot"});
    auto token = app::mcp_token_read();
    ASSERT_TRUE(token.has_value());
    token_ = *token;
    clock_.set_auto_advance(true, 300ms);
  }
  void TearDown() override {
    chart_surfaces_set({});
    HubFixture::TearDown();
  }

  std::uint16_t port() const { return state()->mcp_port.load(); }

  std::future<Answer> send_async(std::string method, std::string target, std::optional<std::string> body) const {
    std::vector<std::pair<std::string, std::string>> headers = {{"x-halvestrom-token", token_}};
    if (body) headers.emplace_back("Content-Type", "application/json");
    const std::string text = api_test::request_text(method, target, headers, body);
    const std::uint16_t p = port();
    return std::async(std::launch::async, [p, text] { return api_test::send_request(p, text); });
  }
  // Waits for the answer while the shell loop runs.
  Answer finish(std::future<Answer>& pending) {
    while (pending.wait_for(0ms) != std::future_status::ready) app_->pump(5ms);
    return pending.get();
  }
  Answer post(std::string path, std::string body) {
    auto pending = send_async("POST", std::move(path), std::move(body));
    return finish(pending);
  }
  Answer get(std::string target) {
    auto pending = send_async("GET", std::move(target), std::nullopt);
    return finish(pending);
  }
  static Json json_of(const Answer& a) {
    auto v = base::json::parse(a.body);
    EXPECT_TRUE(v.has_value()) << a.body;
    return v ? *v : Json();
  }

  // A chart window whose page reported ready, with a fake page attached.
  std::shared_ptr<testing::FakePage> chart_page(const std::string& label, bool ready = true) {
    make_window(label);
    if (ready) (**state()->mcp_ready.lock())[label] = true;
    return testing::FakePage::attach_label(app(), label);
  }

  // The page answers `event` by calling `command` with the payload's request id and `args`.
  static testing::FakePage::Reaction answer(std::string event, std::string command, Json args) {
    return {std::move(event), std::move(command),
            [args](const Json& p) {
              Json a = args;
              a["requestId"] = p.at("requestId");
              return a;
            },
            0ms, true};
  }

  // A chart picture in the temporary home.
  std::string chart_png(std::string name, std::string_view chart_json) const {
    const auto path = home_.home() / name;
    std::ofstream(path, std::ios::binary) << testing_hub::png_with(
        testing_hub::png_chunk("prIv", testing_hub::codec1_payload(chart_json)));
    return path.string();
  }

  testing::FakeAccountService fake_;
  std::string token_;
};

}  // namespace pelnor::api::handlers
