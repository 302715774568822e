#pragma once
// A running evaluation Hub plus a second listener of the local API whose handlers echo what
// they received, so the server's own work (guards, routing, bodies, queries) is seen whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/bridge_access.h"
#include "app/mcp_token.h"
#include "api/mcp_http.h"
#include "api/router.h"
#include "api_client.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::api_test {

// Every handler of the route table answers {"handler", "body", "raw_size", "query", "record"}.
api::HandlerTable echo_handlers();

class ApiFixture : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    start({"pelnor", "--silent-boot"});
    auto token = app::mcp_token_read();
    ASSERT_TRUE(token.has_value());
    token_ = *token;
    auto router = std::make_shared<const api::Router>(app(), echo_handlers());
    auto port = api::api_listen_loopback(router);
    ASSERT_TRUE(port.has_value()) << port.error();
    echo_port_ = *port;
  }

  std::uint16_t hub_port() const { return state()->mcp_port.load(); }

  // A request with the token (and JSON content type when there is a body) to the echo server.
  Answer call(std::string_view method, std::string_view target, std::optional<std::string_view> body = std::nullopt,
              std::vector<std::pair<std::string, std::string>> headers = {}) const {
    headers.emplace_back("x-halvestrom-token", token_);
    if (body) headers.emplace_back("Content-Type", "application/json");
    return send_request(echo_port_, request_text(method, target, headers, body), method == "HEAD");
  }

  std::string token_;
  std::uint16_t echo_port_ = 0;
};

}  // namespace pelnor::api_test
