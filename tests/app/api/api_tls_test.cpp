// The secure listener for the PowerPoint add-in: its port choice, where its certificate comes
// from, each failure's report, and the same guarded routes over TLS, the add-in's WebSocket too.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "api/handlers/chart_handlers.h"
#include "api/tls_listener.h"
#include "api_fixture.h"
#include "app/hub_runtime.h"
#include "testing/fake_bridge_peer.h"
#include "testing/shell/fake_page.h"

extern char** environ;

namespace pelnor::api_test {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// A listening socket on a port the system picks, held until the test ends.
struct HeldPort {
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~HeldPort() { ::close(fd); }
  int fd;
  std::uint16_t port;
};

std::uint16_t free_port() { return HeldPort().port; }

// The development certificate made by the script that the missing-cert hint names.
bool make_dev_cert(const fs::path& dir) {
  const std::string script = (testing::source_dir() / "scripts" / "dev-cert.sh").string();
  const std::string folder = dir.string();
  char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), const_cast<char*>(folder.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "bash", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One HTTPS GET to localhost:<port> trusting `ca`; the status and body.
std::pair<long, std::string> https_get(std::uint16_t port, const fs::path& ca, const std::string& path,
                                       const std::vector<std::string>& headers = {}) {
  CURL* curl = curl_easy_init();
  std::string body;
  const std::string url = "https://localhost:" + std::to_string(port) + path;
  curl_slist* resolve = curl_slist_append(nullptr, ("localhost:" + std::to_string(port) + ":127.0.0.1").c_str());
  curl_slist* extra = nullptr;
  for (const std::string& h : headers) extra = curl_slist_append(extra, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, extra);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(resolve);
  curl_slist_free_all(extra);
  curl_easy_cleanup(curl);
  return {status, body};
}

TEST(ApiTlsPorts, ThePortVariableNamesOneCandidateOrNone) {
  testing::ScopedEnv env;
  const std::vector<std::uint16_t> fallback = {5848, 5849, 5850, 5851, 5852};
  const std::pair<std::optional<std::string>, std::vector<std::uint16_t>> cases[] = {
      {std::nullopt, fallback}, {"5900", {5900}}, {"+5900", {5900}}, {"0", {0}},       {"65535", {65535}},
      {"5900 ", fallback},      {" 5900", fallback}, {"-5900", fallback}, {"70000", fallback}, {"65536", fallback},
      {"abc", fallback},        {"", fallback},    {"+", fallback},     {"59x0", fallback},
  };
  for (const auto& [value, ports] : cases) {
    if (value) {
      env.set("HALVESTROM_PPTX_TLS_PORT", *value);
    } else {
      env.unset("HALVESTROM_PPTX_TLS_PORT");
    }
    EXPECT_EQ(api::pptx_tls_candidate_ports(), ports) << value.value_or("<unset>");
  }
}

TEST(ApiTlsPorts, TakenPortsArePassedOver) {
  HeldPort first, second;
  const std::uint16_t third = free_port();
  auto bound = api::pptx_tls_port_bind({first.port, second.port, third});
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(bound->port, third);
  ::close(bound->fd);
  HeldPort a, b, c, d, e;
  EXPECT_FALSE(api::pptx_tls_port_bind({a.port, b.port, c.port, d.port, e.port}).has_value());
}

TEST(ApiTlsCertificates, SearchOrder) {
  testing::TempHome home;  // app data: <home>/app-data
  testing::TempDir user;
  home.env().set("HOME", user.path().string());
  home.env().unset("HALVESTROM_PPTX_TLS_CERT");
  home.env().unset("HALVESTROM_PPTX_TLS_KEY");
  const fs::path bridge = home.app_data() / "pptx-bridge";
  const fs::path dev = user.path() / ".office-addin-dev-certs";
  const auto paths = [] {
    auto p = api::pptx_tls_certificate_paths();
    return p ? std::pair(p->cert, p->key) : std::pair(fs::path("none"), fs::path("none"));
  };
  // Nothing anywhere: the home folder's pair, left for the listener to find missing.
  EXPECT_EQ(paths(), std::pair(dev / "localhost.crt", dev / "localhost.key"));
  fs::create_directories(bridge);
  std::ofstream(bridge / "localhost.crt") << "x";
  EXPECT_EQ(paths(), std::pair(dev / "localhost.crt", dev / "localhost.key")) << "the key is missing there";
  std::ofstream(bridge / "localhost.key") << "x";
  EXPECT_EQ(paths(), std::pair(bridge / "localhost.crt", bridge / "localhost.key"));
  home.env().set("HALVESTROM_PPTX_TLS_CERT", "/nowhere/c.pem");
  EXPECT_EQ(paths(), std::pair(bridge / "localhost.crt", bridge / "localhost.key")) << "one variable alone is ignored";
  home.env().set("HALVESTROM_PPTX_TLS_KEY", "/nowhere/k.pem");
  EXPECT_EQ(paths(), std::pair(fs::path("/nowhere/c.pem"), fs::path("/nowhere/k.pem")));
  // Without a home folder there is no third place (never the working folder).
  home.env().unset("HALVESTROM_PPTX_TLS_CERT");
  fs::remove(bridge / "localhost.key");
  home.env().set("HOME", " ");
  home.env().unset("USERPROFILE");
  EXPECT_FALSE(api::pptx_tls_certificate_paths().has_value());
}

class ApiTls : public ApiFixture {
 protected:
  // Runs the listener task until it reports or binds (the task keeps serving after a bind).
  void serve(std::optional<api::CertificatePaths> paths, std::vector<std::uint16_t> ports,
             api::HandlerTable handlers = echo_handlers()) {
    auto router = std::make_shared<const api::Router>(app(), std::move(handlers));
    app::hub_runtime().async().spawn(api::pptx_tls_bridge_serve(app(), std::move(paths), std::move(ports), router), "test");
  }
  std::optional<std::string> status() const { return **state()->pptx_tls_status.lock(); }
  bool wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      settle();
    }
    return done();
  }
  void SetUp() override {
    ApiFixture::SetUp();
    make_window("probe");
    page_ = testing::FakePage::attach_label(app(), "probe");
  }
  std::vector<Json> reports() const {
    std::vector<Json> out;
    for (const auto& e : page_->events_named("pptx-bridge-unavailable")) out.push_back(Json::parse(e.text));
    return out;
  }
  std::shared_ptr<testing::FakePage> page_;
  testing::TempDir certs_;
};

TEST_F(ApiTls, EachFailureIsReportedOnceWithItsTexts) {
  ASSERT_TRUE(make_dev_cert(certs_.path()));
  const fs::path crt = certs_.path() / "localhost.crt";
  const fs::path key = certs_.path() / "localhost.key";
  const fs::path junk = certs_.path() / "junk.key";
  std::ofstream(junk) << "-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n";
  HeldPort a, b, c, d, e;
  struct Case {
    std::optional<api::CertificatePaths> paths;
    std::vector<std::uint16_t> ports;
    std::string reason, detail_start, status;
  };
  const Case cases[] = {
      {api::CertificatePaths{crt, certs_.path() / "missing.key"}, {free_port()}, "missing-cert",
       "secure loopback certificate not found at " + crt.string() + " (development: run scripts/dev-cert.sh",
       "secure certificate missing"},
      {api::CertificatePaths{crt, junk}, {free_port()}, "cert-load-failed", "", "secure certificate invalid"},
      {api::CertificatePaths{crt, key}, {a.port, b.port, c.port, d.port, e.port}, "port-unavailable",
       fmt::format("every candidate port is in use ({}, {}, {}, {}, {})", a.port, b.port, c.port, d.port, e.port),
       "local bridge ports busy"},
  };
  std::size_t seen = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reason);
    serve(k.paths, k.ports);
    ASSERT_TRUE(wait_until([&] { return reports().size() > seen; }));
    const Json report = reports()[seen++];
    EXPECT_EQ(report["reason"], k.reason);
    EXPECT_TRUE(report["detail"].get<std::string>().starts_with(k.detail_start)) << report["detail"];
    EXPECT_FALSE(report["detail"].get<std::string>().empty());
    EXPECT_EQ(status(), k.status);
  }
}

TEST_F(ApiTls, ABoundListenerClearsTheStatusAndServesTheSameGuardedRoutes) {
  ASSERT_TRUE(make_dev_cert(certs_.path()));
  **state()->pptx_tls_status.lock() = "secure certificate missing";
  HeldPort taken;
  const std::uint16_t port = free_port();
  serve(api::CertificatePaths{certs_.path() / "localhost.crt", certs_.path() / "localhost.key"}, {taken.port, port});
  ASSERT_TRUE(wait_until([&] { return !status().has_value(); }));
  const fs::path ca = certs_.path() / "localhost.crt";
  const auto [code, body] = https_get(port, ca, "/mcp/port");
  EXPECT_EQ(code, 200);
  EXPECT_EQ(Json::parse(body)["handler"], "handle_mcp_port");
  EXPECT_EQ(https_get(port, ca, "/mcp/windows").first, 401);
  EXPECT_EQ(https_get(port, ca, "/mcp/windows", {"x-halvestrom-token: " + token_}).first, 200);
  EXPECT_EQ(https_get(port, ca, "/mcp/port", {"Host: rebound.example"}).first, 403);
  EXPECT_EQ(https_get(port, ca, "/mcp/pptx/config", {"Origin: https://evil.example"}).first, 403);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ApiTls, TheAddInsWebSocketConnectsOverTls) {
  ASSERT_TRUE(make_dev_cert(certs_.path()));
  const fs::path ca = certs_.path() / "localhost.crt";
  const std::uint16_t port = free_port();
  serve(api::CertificatePaths{ca, certs_.path() / "localhost.key"}, {port}, api::handlers::hub_handlers());
  ASSERT_TRUE(wait_until([&] { return https_get(port, ca, "/mcp/port").first == 200; }));
  **state()->bridge.bridge_token.lock() = "tls-bridge-token";

  auto peer = testing::FakeTlsBridgePeer::connect(port, ca, "/mcp/pptx/ws");
  ASSERT_TRUE(peer) << peer.error();
  const std::string hello =
      Json{{"type", "hello"}, {"payload", testing::FakeBridgePeer::addin_hello("tls-bridge-token", "addin-1")}}.dump();
  const auto sent = (*peer)->send_text(hello);
  ASSERT_TRUE(sent) << sent.error();
  const auto answer = (*peer)->read();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(Json::parse(*answer).at("type"), "hello_ok");
  EXPECT_TRUE(wait_until([&] { return state()->bridge.pptx_connections.lock_ignoring_poison()->size() == 1; }));

  (*peer)->close();
  EXPECT_TRUE(wait_until([&] { return state()->bridge.pptx_connections.lock_ignoring_poison()->empty(); }))
      << "the connection is dropped when the add-in closes";
}

TEST_F(ApiTls, EvaluationModeStartsNoListener) {
  api::pptx_tls_bridge_start(app(), std::make_shared<const api::Router>(app(), echo_handlers()));
  settle();
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(status().has_value());
}

}  // namespace
}  // namespace pelnor::api_test
