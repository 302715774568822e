// What the end-to-end tests share: child processes with a chosen environment, the Hub's evaluation-mode environment and the connection to its shell driver.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/driver.h"
#include "testing/files.h"
#include "testing/shell/fake_page.h"

namespace pelnor::e2e {

// Changes to the environment of a child: a value sets the variable, nullopt removes it.
using Env = std::map<std::string, std::optional<std::string>>;

// Evaluation mode in `home`.
Env eval_env(const std::filesystem::path& home);

// A child process with the caller's environment, less every HALVESTROM_ variable (nothing of the
// caller's steers the child), plus `env`. Stdin and stdout are /dev/null, a file, or pipes to the
// test; stderr is appended to a file. Killed if still running when destroyed.
class Child {
 public:
  struct Output {
    std::filesystem::path stderr_file;
    std::optional<std::filesystem::path> stdout_file = std::nullopt;
    bool pipes = false;  // stdin and stdout as pipes to the test (for first_line)
  };

  Child(const std::string& program, std::vector<std::string> args, const Env& env, const Output& output);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit code once the process ended within `timeout` (128 + signal when killed).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running() { return !poll(); }
  void signal(int sig) const;
  // SIGTERM, then the exit code.
  std::optional<int> stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string stderr_text() const { return testing::read_bytes(err_); }
  // The first line the child writes on its standard output (pipes only).
  std::string first_line();

 private:
  bool poll();

  std::filesystem::path err_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::optional<int> code_;
};

// One HTTP/1.1 exchange with 127.0.0.1:`port`: `request` goes out byte for byte (the caller
// writes "Connection: close"), and the whole answer is read until the server closes.
std::string http_exchange(std::uint16_t port, std::string_view request);

// An answer taken apart: status, headers in order, body (up to the end of the connection).
struct HttpAnswer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::string> header(std::string_view name) const;
};
HttpAnswer http_answer(std::string_view raw);

// A request to 127.0.0.1:`port` with Host 127.0.0.1, the headers, Connection: close, and a
// Content-Length with the body when there is one.
HttpAnswer http_request(std::uint16_t port, std::string_view method, std::string_view target,
                        const std::vector<std::pair<std::string, std::string>>& headers = {},
                        std::optional<std::string_view> body = std::nullopt);

// One GET to a loopback address ("http://127.0.0.1:<port>/..."), as a browser that does not
// follow redirects sends it: the whole answer (status line, headers, body).
std::string browser_get(std::string_view url);
// The Location header of a raw answer; empty without one.
std::string location_of(const std::string& answer);

// Evaluation mode in `home`, signed in against the fake account service at `account_url` with
// its session token; HOME is `home`/user, made here.
Env signed_in_env(const std::filesystem::path& home, const std::string& account_url);
// As signed_in_env, with the fake account service at `account_url` also playing Google's APIs.
Env google_env(const std::filesystem::path& home, const std::string& account_url);

// The local API of a running Hub, as it writes its port and token into its home.
struct LocalApi {
  std::uint16_t port = 0;
  std::string token;
  // A request with the API token; a body goes as JSON.
  HttpAnswer call(std::string_view method, std::string_view target,
                  std::optional<std::string_view> json_body = std::nullopt) const;
  // As call, asked again while refused with 401 (the local API takes up its session while the
  // Hub starts) up to `timeout`; the last answer.
  HttpAnswer call_when_ready(std::string_view method, std::string_view target,
                             std::optional<std::string_view> json_body = std::nullopt,
                             std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
};
// The port and token once the Hub in `home` has written both; nullopt after `timeout`.
std::optional<LocalApi> wait_for_local_api(const std::filesystem::path& home, std::chrono::milliseconds timeout);

// Node with the MCP SDK installed beside the real-client tests: node's path, or why there is none
// (the text a test skips with).
base::Result<std::string> node_with_mcp_sdk();

// The Hub with the given environment, its stderr appended to `err` over runs.
class HubRun : public Child {
 public:
  HubRun(const Env& env, const std::filesystem::path& err) : Child(PELNOR_BINARY, {}, env, {.stderr_file = err}) {}
};

// The Hub started into `hub` with `env` (its stderr appended to `err`) and its local API once it
// has written both port and token into `home`; nullopt when it did not start or after `timeout`.
std::optional<LocalApi> start_hub(std::optional<HubRun>& hub, const Env& env, const std::filesystem::path& home,
                                  const std::filesystem::path& err,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The page of the hidden renderer windows ("chart-file-*") of the Hub behind `socket`, answering
// as that page does for `chart`: every chart operation succeeds (get_chart_data gives `chart`)
// and an export writes the picture of `chart` to the path asked for.
base::Result<std::unique_ptr<testing::RemotePage>> attach_chart_page(const std::filesystem::path& socket,
                                                                     const base::json::Json& chart);

// Each window of `page` reports itself ready once it is there, from a thread of its own that
// runs until this is destroyed (so it must go before `page`).
class ReadyReports {
 public:
  explicit ReadyReports(testing::RemotePage& page);
  ~ReadyReports();
  ReadyReports(const ReadyReports&) = delete;
  ReadyReports& operator=(const ReadyReports&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A connection to the shell driver at `socket` once it answers; null after `timeout`.
std::unique_ptr<platform::ShellDriverClient> connect_driver(const std::filesystem::path& socket,
                                                            std::chrono::milliseconds timeout);

// A page attached to a window of the Hub behind `socket` once one matches; null after `timeout`.
std::unique_ptr<testing::RemotePage> attach_page(const std::filesystem::path& socket, testing::RemotePage::Target target,
                                                 std::chrono::milliseconds timeout);

}  // namespace pelnor::e2e
