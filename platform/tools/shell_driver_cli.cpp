// pelnor-shell-driver: drives the headless shell of a running Hub by hand.
//   pelnor-shell-driver <socket> <op> [key=value ...]   one request; values are JSON or plain text
//   pelnor-shell-driver <socket>                         JSON request lines from standard input
//   pelnor-shell-driver <socket> subscribe               prints the events sent to pages
#include <cstdio>
#include <iostream>
#include <string>

#include "base/json.h"
#include "platform/driver.h"

using base::json::Json;
using pelnor::platform::ShellDriverClient;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <socket> [op [key=value ...]]\n", argv[0]);
    return 2;
  }
  auto client = ShellDriverClient::connect(argv[1]);
  if (!client) {
    std::fprintf(stderr, "%s\n", client.error().c_str());
    return 1;
  }
  auto send = [&](Json request) {
    auto answer = (*client)->request(std::move(request), std::chrono::seconds(60));
    if (!answer) {
      std::fprintf(stderr, "error: %s\n", answer.error().c_str());
      return false;
    }
    std::cout << base::json::write(*answer, base::json::Style::pretty) << std::endl;
    return true;
  };
  if (argc == 2) {
    for (std::string line; std::getline(std::cin, line);) {
      if (line.empty()) continue;
      Json request = Json::parse(line, nullptr, false);
      if (request.is_discarded()) {
        std::fprintf(stderr, "error: not JSON\n");
        continue;
      }
      send(std::move(request));
    }
    return 0;
  }
  Json request{{"op", argv[2]}};
  for (int i = 3; i < argc; ++i) {
    const std::string kv = argv[i];
    const auto eq = kv.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "expected key=value, got %s\n", kv.c_str());
      return 2;
    }
    auto value = base::json::parse(kv.substr(eq + 1));
    request[kv.substr(0, eq)] = value ? *std::move(value) : Json(kv.substr(eq + 1));
  }
  if (!send(request)) return 1;
  if (request["op"] == "subscribe") {
    while (true) {
      if (auto event = (*client)->next_event(std::chrono::hours(1))) std::cout << base::json::write(*event) << std::endl;
    }
  }
  return 0;
}
