// pelnor-fakepeer: connects to a running Hub's bridge as the browser extension (ext) or the
// PowerPoint add-in (addin), says hello with the token read from a file, and prints every
// message it receives, one JSON text per line, until the Hub ends the connection. As the
// extension it answers the reconcile request with a complete, empty snapshot.
//   pelnor-fakepeer ext|addin --port N --token-file F [--origin O]
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "base/fs.h"
#include "base/text.h"
#include "testing/fake_bridge_peer.h"

namespace {
int usage() {
  std::cerr << "usage: pelnor-fakepeer ext|addin --port N --token-file F [--origin O]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  using pelnor::testing::FakeBridgePeer;
  if (argc < 2) return usage();
  const std::string_view kind = argv[1];
  if (kind != "ext" && kind != "addin") return usage();
  std::uint16_t port = 0;
  std::string token_file;
  pelnor::testing::FakeBridgePeer::Options options;
  options.path = kind == "ext" ? "/mcp/browser/ws" : "/mcp/pptx/ws";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--port") {
      if (std::from_chars(value.data(), value.data() + value.size(), port).ec != std::errc{}) return usage();
    } else if (flag == "--token-file") {
      token_file = value;
    } else if (flag == "--origin") {
      options.origin = std::string(value);
    } else {
      return usage();
    }
  }
  if (port == 0 || token_file.empty()) return usage();
  auto token = base::read_file(token_file, 4096);
  if (!token) {
    std::cerr << "pelnor-fakepeer: " << token.error() << "\n";
    return 1;
  }
  const std::string secret(base::trim(*token));
  auto peer = FakeBridgePeer::connect(port, options);
  if (!peer) {
    std::cerr << "pelnor-fakepeer: cannot connect to port " << port << "\n";
    return 1;
  }
  const std::string bridge_id = kind == "ext" ? "fakepeer-profile" : "fakepeer-addin";
  peer->send("hello", kind == "ext" ? FakeBridgePeer::extension_hello(secret, bridge_id)
                                    : FakeBridgePeer::addin_hello(secret, bridge_id));
  while (!peer->closed()) {
    auto message = peer->next(std::chrono::seconds(60));
    if (!message) continue;
    std::cout << base::json::write(*message) << std::endl;
    if (kind == "ext" && message->value("type", "") == "reconcile_request") {
      const auto& p = (*message)["payload"];
      peer->send("reconcile_snapshot", base::json::Json{{"hubEpoch", p.value("hubEpoch", "")},
                                                        {"nonce", p.value("nonce", "")},
                                                        {"complete", true}});
    }
  }
  return 0;
}
