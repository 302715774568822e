// The local HTTP API of the real executable: the port it publishes, the token and origin rules,
// the body and query answers, the token file made again, and the secure listener outside
// evaluation mode reached over HTTPS.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace local_api_e2e_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using testing::eventually;
using e2e::http_request;
using testing::read_bytes;

// Gives nothing until the text ends with a newline, so a file that is still empty or half written
// reads as not published yet. "49152\n" gives 49152, since stoi stops at the newline; a lone "\n"
// gives nothing, as stoi would throw on it.
std::optional<std::uint16_t> port_in(const fs::path& file) {
  const std::string text = read_bytes(file);
  if (!text.ends_with("\n") || text.size() < 2) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(text));
}

// Cuts the 37-byte file to its 36 token characters. A shorter file gives what it has, so comparing
// tokens does not throw.
std::string token_in(const fs::path& home) { return read_bytes(home / "mcp-token").substr(0, 36); }

// Members are destroyed in reverse order, so hub_ goes before the directories that its process
// uses; keep it declared after them.
class LocalApi : public ::testing::Test {
 protected:
  // The ASSERT macros need a function that returns void, so the port is left in port_ for the test
  // to read.
  void start(const e2e::Env& env, const fs::path& port_file) {
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{"--silent-boot"}, env,
                 Child::Output{.stderr_file = logs_.path() / "hub.txt"});
    ASSERT_TRUE(hub_->started());
    // A started process does not listen yet; the complete port file is the sign that requests can
    // be sent.
    ASSERT_TRUE(eventually([&] { return port_in(port_file).has_value(); }, 15s)) << hub_->stderr_text();
    port_ = *port_in(port_file);
  }

  testing::TempDir home_;
  testing::TempDir logs_;
  std::optional<Child> hub_;
  std::uint16_t port_ = 0;
};

TEST_F(LocalApi, EvaluationHubAnswersWithItsGuardsAndReaders) {
  start(e2e::eval_env(home_.path()), home_.path() / "mcp-port");
  const auto port = http_request(port_, "GET", "/mcp/port");
  EXPECT_EQ(port.status, 200);
  EXPECT_EQ(port.body, "{\"port\":" + std::to_string(port_) + "}");

  const std::string token = token_in(home_.path());
  const std::pair<std::string, std::string> with_token = {"X-Halvestrom-Token", token};
  // The next requests each get one step further: the right type without a token stops at 401, the
  // token with a wrong type at 415, and both right with too long a body at 413.
  const auto bare = http_request(port_, "POST", "/mcp/create", {{"Content-Type", "application/json"}}, "{}");
  EXPECT_EQ(bare.status, 401);
  EXPECT_EQ(bare.body, "");
  const auto plain = http_request(port_, "POST", "/mcp/create", {with_token, {"Content-Type", "text/plain"}}, "{}");
  EXPECT_EQ(plain.status, 415);
  EXPECT_EQ(plain.body, "Expected request with `Content-Type: application/json`");
  // One byte over 2 MiB (2 * 1024 * 1024 = 2,097,152). The spaces are no JSON either, yet the
  // answer is about length, so the size is judged before the content.
  const auto big = http_request(port_, "POST", "/mcp/create", {with_token, {"Content-Type", "application/json"}},
                                std::string(2'097'153, ' '));
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.body, "Failed to buffer the request body: length limit exceeded");
  const auto wait = http_request(port_, "GET", "/mcp/wait_ready", {with_token});
  EXPECT_EQ(wait.status, 400);
  EXPECT_EQ(wait.body, "Failed to deserialize query string: missing field `window_label`");
  // An empty array gets as far as the dev-only refusal, while the string sent to the same route
  // below gets 422: the body is fitted to its record before that refusal.
  const auto shot = http_request(port_, "POST", "/mcp/screenshot", {with_token, {"Content-Type", "application/json"}}, "[]");
  EXPECT_EQ(shot.status, 403);
  EXPECT_EQ(shot.body, "screenshot is dev-only; launch with HALVESTROM_DEV_TOOLS=1");

  // Request records: a body that does not fit its record is refused before its handler runs.
  const std::string kFit = "Failed to deserialize the JSON body into the target type: ";
  // Sends the token and the JSON type each time, so that the answers below depend on the path and
  // body alone.
  const auto json_post = [&](std::string_view path, std::string body) {
    return http_request(port_, "POST", std::string(path), {with_token, {"Content-Type", "application/json"}},
                        std::move(body));
  };
  const auto shot_text = json_post("/mcp/screenshot", R"("x")");
  EXPECT_EQ(shot_text.status, 422);
  EXPECT_TRUE(shot_text.body.starts_with(kFit + R"(invalid type: string "x", expected struct ScreenshotBody)"))
      << shot_text.body;
  // A repeated field is refused by name; neither "a" nor "b" wins silently.
  const auto twice = json_post("/mcp/op", R"({"window_label":"a","window_label":"b","op":"x"})");
  EXPECT_EQ(twice.status, 422);
  EXPECT_TRUE(twice.body.starts_with(kFit + "duplicate field `window_label`")) << twice.body;
  // An array is read as the record's fields in order, so an empty one fails for having 0 of 2
  // elements and not for being an array.
  const auto load = json_post("/mcp/file/load", "[]");
  EXPECT_EQ(load.status, 422);
  EXPECT_TRUE(load.body.starts_with(kFit + "invalid length 0, expected struct FileLoadBody with 2 elements"))
      << load.body;
  const auto place = json_post("/mcp/place_chart", R"({"window_label":"chart-1"})");
  EXPECT_EQ(place.status, 401);  // placing asks for a signed-in account first

  const std::string extension = "chrome-extension://pelnohbekjaaaaaaaaaaaaaaaaaaaaaa";
  // Browsers send a preflight without the custom headers it asks about, so this one carries no
  // token and must still be answered.
  const auto preflight = http_request(port_, "OPTIONS", "/mcp/create", {{"Origin", extension}});
  EXPECT_EQ(preflight.status, 204);
  std::vector<std::pair<std::string, std::string>> cors;
  // Both spellings are collected because the comparison below is exact: it checks the names' case,
  // the values and the order of the headers.
  for (const auto& h : preflight.headers) {
    if (h.first.starts_with("Access-Control-") || h.first.starts_with("access-control-")) cors.push_back(h);
  }
  EXPECT_EQ(cors, (std::vector<std::pair<std::string, std::string>>{
                      {"Access-Control-Allow-Origin", extension},
                      {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                      {"Access-Control-Allow-Headers", "content-type, x-halvestrom-token, authorization, x-halvestrom-bridge-token"},
                      {"access-control-allow-private-network", "true"}}));
  // A valid token does not make up for a web page's origin: the answer is still 403.
  EXPECT_EQ(http_request(port_, "POST", "/mcp/export_png",
                         {with_token, {"Origin", "https://example.com"}, {"Content-Type", "application/json"}}, "{}")
                .status,
            403);

  // A deleted token file: the next request is refused and a new 0600 file appears.
  fs::remove(home_.path() / "mcp-token");
  // This request holds the old token, which no longer counts once its file is gone. The file is
  // read right after the answer, without polling, so the new one must be written before the Hub
  // replies.
  EXPECT_EQ(http_request(port_, "GET", "/mcp/windows", {with_token}).status, 401);
  ASSERT_EQ(read_bytes(home_.path() / "mcp-token").size(), 37u);
  EXPECT_NE(token_in(home_.path()), token);
  struct stat st {};
  ASSERT_EQ(::stat((home_.path() / "mcp-token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The comma operator fills st again, now for the home directory, before its mode is read.
  EXPECT_EQ((::stat(home_.path().c_str(), &st), st.st_mode & 0777), 0700u);
}

// libcurl's write callback. The data is not null-terminated, so its length is size * n, and
// returning any other count would make the transfer fail.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

TEST_F(LocalApi, OutsideEvaluationModeTheSecureListenerServesTheSameRoutes) {
  const fs::path data = home_.path() / "data";
  const fs::path runtime = home_.path() / "run";
  fs::create_directories(runtime);
  // The XDG rules want the runtime directory open to its owner only, mode 0700.
  fs::permissions(runtime, fs::perms::owner_all);
  // Lies under the directory passed as XDG_DATA_HOME below; the script fills it before the Hub
  // starts, and curl takes its trusted certificate from it.
  const fs::path certs = data / "com.pelnor.app" / "pptx-bridge";
  {
    Child cert("/bin/bash", {(testing::source_dir() / "scripts" / "dev-cert.sh").string(), certs.string()}, {},
               Child::Output{.stderr_file = logs_.path() / "cert.txt"});
    ASSERT_EQ(cert.wait(60s), 0) << read_bytes(logs_.path() / "cert.txt");
  }
  // A port for the secure listener: one the system hands out and takes back.
  std::uint16_t tls_port = 0;
  {
    // The zeroed address asks for port 0, which lets the system choose; getsockname then tells the
    // choice, and closing the socket frees the port for the Hub.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    tls_port = ntohs(addr.sin_port);
    ::close(fd);
  }
  e2e::Env env = {{"HOME", home_.path().string()},
                  {"XDG_DATA_HOME", data.string()},
                  {"XDG_CONFIG_HOME", (home_.path() / "config").string()},
                  {"XDG_RUNTIME_DIR", runtime.string()},
                  {"HALVESTROM_PPTX_TLS_PORT", std::to_string(tls_port)},
                  {"DISPLAY", std::nullopt},
                  {"WAYLAND_DISPLAY", std::nullopt}};
  // Without the evaluation settings the port file is under .pelnor in HOME, not directly in the
  // home directory.
  start(env, home_.path() / ".pelnor" / "mcp-port");

  std::string body;
  long status = 0;
  // The secure listener may not be up when the port file appears, so the whole request is tried
  // again. Any HTTP answer ends the wait; its status is checked afterwards.
  ASSERT_TRUE(eventually(
      [&] {
        // Drops what a failed attempt may have left, or the body would not match below.
        body.clear();
        CURL* curl = curl_easy_init();
        const std::string url = "https://localhost:" + std::to_string(tls_port) + "/mcp/port";
        // Pins the name to IPv4 loopback, as localhost may also resolve to ::1, while the URL
        // keeps the name that the certificate is checked against.
        curl_slist* resolve = curl_slist_append(nullptr, ("localhost:" + std::to_string(tls_port) + ":127.0.0.1").c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(curl, CURLOPT_CAINFO, (certs / "localhost.crt").c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
        const bool ok = curl_easy_perform(curl) == CURLE_OK;
        if (ok) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // curl does not copy the list, so it is freed only after the transfer.
        curl_slist_free_all(resolve);
        curl_easy_cleanup(curl);
        return ok;
      },
      15s))
      << hub_->stderr_text();
  EXPECT_EQ(status, 200);
  // The port named is the plain listener's, not tls_port: the route gives the same answer over
  // both.
  EXPECT_EQ(body, "{\"port\":" + std::to_string(port_) + "}");
  hub_->stop();
}

}  // namespace local_api_e2e_test
}  // namespace pelnor
