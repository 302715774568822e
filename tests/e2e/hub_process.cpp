/*
 * Runs the program under test as a child process and reaches it in two ways: over HTTP on its
 * loopback port, and over its driver socket. The usual path is an environment map, then start_hub,
 * which spawns the child and polls its home for the port and token, then LocalApi calls, which
 * pass through http_request, http_exchange and http_answer. Waiting is done by polling with
 * eventually under a timeout, and a timeout comes back as an empty result instead of an exception.
 * A Child owns its process and pipe ends, so it has to outlive the calls made to it.
 */
#include "hub_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <thread>

#include "testing/eventually.h"
#include "testing/temp_home.h"
#include "testing/shell/fake_chart_page.h"

extern char** environ;

namespace pelnor::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;

// Chart windows get no built-in page here: the tests give them pages of their own.
Env eval_env(const fs::path& home) {
  return {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", home.string()}, {"HALVESTROM_CHART_PAGE", "none"}};
}

Env signed_in_env(const fs::path& home, const std::string& account_url) {
  fs::create_directories(home / "user");
  Env env = eval_env(home);
  // insert leaves keys that are already present alone; these three are not in eval_env, so all of
  // them take effect.
  env.insert({{"HOME", (home / "user").string()},
              {"HALVESTROM_URL", account_url},
              {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
  return env;
}

Env google_env(const fs::path& home, const std::string& account_url) {
  Env env = signed_in_env(home, account_url);
  env.insert({{"HALVESTROM_TEST_GOOGLE_URL", account_url}});
  return env;
}

base::Result<std::string> node_with_mcp_sdk() {
  std::string node;
  // The loop does not stop at the first hit, so /usr/local/bin wins when both folders hold a node.
  for (const char* dir : {"/usr/bin", "/usr/local/bin"})
    if (fs::exists(fs::path(dir) / "node")) node = (fs::path(dir) / "node").string();
  if (node.empty()) return base::fail("node is not installed; scripts/setup.sh installs it");
  if (!fs::exists(testing::source_dir() / "tests/mcp_client/node_modules/@modelcontextprotocol/sdk/package.json"))
    return base::fail("the MCP SDK is not installed; scripts/setup.sh runs npm ci in tests/mcp_client");
  return node;
}

HttpAnswer LocalApi::call(std::string_view method, std::string_view target,
                          std::optional<std::string_view> json_body) const {
  // A body that is present but empty still counts as a body: it gets the content type and a
  // Content-Length of 0.
  std::vector<std::pair<std::string, std::string>> headers = {{"X-Halvestrom-Token", token}};
  if (json_body) headers.emplace_back("Content-Type", "application/json");
  return http_request(port, method, target, headers, json_body);
}

HttpAnswer LocalApi::call_when_ready(std::string_view method, std::string_view target,
                                     std::optional<std::string_view> json_body,
                                     std::chrono::milliseconds timeout) const {
  HttpAnswer answer;
  eventually(
      [&] {
        answer = call(method, target, json_body);
        // Only 401 is asked again. A failed connection gives status 0 and ends the wait at once,
        // so the port must already be known to listen.
        return answer.status != 401;
      },
      timeout);
  return answer;
}

std::optional<LocalApi> start_hub(std::optional<HubRun>& hub, const Env& env, const fs::path& home,
                                  const fs::path& err, std::chrono::milliseconds timeout) {
  // emplace first destroys a HubRun already in `hub`, which kills it if it still runs, so one
  // optional can serve several starts in turn.
  hub.emplace(env, err);
  if (!hub->started()) return std::nullopt;
  return wait_for_local_api(home, timeout);
}

base::Result<std::unique_ptr<testing::RemotePage>> attach_chart_page(const fs::path& socket,
                                                                     const base::json::Json& chart) {
  using base::json::Json;
  auto page = testing::RemotePage::attach(socket, {"chart-file-*", ""});
  if (!page) return page;
  (*page)->react({"halvestrom:mcp-op", "report_mcp_op_result", [chart](const Json& p) {
                    // `chart` is captured by value because the handlers stay with the page after
                    // this function returns. Operations other than get_chart_data succeed with
                    // empty details.
                    Json details = p.at("op") == "get_chart_data" ? Json{{"chart_data", chart}} : Json::object();
                    return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"details", details}};
                  }});
  (*page)->react({"halvestrom:mcp-export-png", "report_mcp_export_result", [chart](const Json& p) {
                    const std::string path = p.at("filePath");
                    // The stream is a temporary, closed at the end of this statement, so the
                    // picture is on disk before the report naming it goes out.
                    std::ofstream(path, std::ios::binary) << testing::fake_chart_png(chart);
                    return Json{{"requestId", p.at("requestId")}, {"pngPath", path}, {"width", 640}, {"height", 320}};
                  }});
  return page;
}

// The thread starts in the initializer list and reads stop_ at once; that works because stop_ is
// declared before thread_ and so is initialised first.
ReadyReports::ReadyReports(testing::RemotePage& page)
    : thread_([this, &page] {
        std::set<std::string> ready;
        while (!stop_) {
          for (const std::string& label : page.labels()) {
            // insert reports true only for a label not seen before, so each label is reported
            // once, and a call that fails is not repeated.
            if (ready.insert(label).second)
              (void)page.call("report_mcp_chart_ready", base::json::Json{{"ready", true}}, label);
          }
          std::this_thread::sleep_for(10ms);
        }
      }) {}

ReadyReports::~ReadyReports() {
  // The flag must be set before the join, or the loop would never end; the join then waits out the
  // current pass and its 10 ms sleep.
  stop_ = true;
  thread_.join();
}

std::optional<LocalApi> wait_for_local_api(const fs::path& home, std::chrono::milliseconds timeout) {
  // Each file is written whole: the port with a newline, the token as 36 characters and a newline.
  LocalApi api;
  // Only the files are read and no connection is tried; call_when_ready covers the time in which
  // requests still get 401.
  const bool written = eventually(
      [&] {
        const std::string port = testing::read_bytes(home / "mcp-port");
        const std::string token = testing::read_bytes(home / "mcp-token");
        if (port.size() < 2 || !port.ends_with('\n') || token.size() != 37) return false;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size() - 1, api.port);
        // The digits must reach exactly to the newline: "8123\n" gives 8123, "81x3\n" stops at the
        // x and is refused, and "70000\n" does not fit 16 bits.
        if (error != std::errc() || end != port.data() + port.size() - 1) return false;
        api.token = token.substr(0, 36);
        return true;
      },
      timeout);
  if (!written) return std::nullopt;
  return api;
}

// Returns an empty string when the connection fails, which http_answer turns into status 0.
std::string http_exchange(std::uint16_t port, std::string_view request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // A server may answer before it read the whole request (a refused body): send from a
    // thread of its own while the answer is read here. The sending side stays open, as an HTTP
    // client keeps it.
    std::thread sender([fd, request] {
      std::size_t sent = 0;
      while (sent < request.size()) {
        // Without MSG_NOSIGNAL, sending to a server that has already closed would raise SIGPIPE
        // and end the test program; with it, send fails and the loop stops.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    });
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    // The join comes before the close and the return, because the sender still uses the descriptor
    // and the caller's request bytes.
    sender.join();
  }
  ::close(fd);
  return answer;
}

std::string browser_get(std::string_view url) {
  constexpr std::string_view prefix = "http://127.0.0.1:";
  if (!url.starts_with(prefix)) return "<not a loopback address: " + std::string(url) + ">";
  url.remove_prefix(prefix.size());
  const auto slash = url.find('/');
  const int port = std::stoi(std::string(url.substr(0, slash)));
  const std::string target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  return http_exchange(static_cast<std::uint16_t>(port),
                       "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string location_of(const std::string& answer) {
  // The leading line break keeps Content-Location from matching. The match is case-sensitive,
  // unlike HttpAnswer::header, and the 12 below is the length of this search text.
  const auto at = answer.find("\r\nLocation: ");
  if (at == std::string::npos) return {};
  const auto start = at + 12;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

std::optional<std::string> HttpAnswer::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    // Sizes are compared first so that std::equal cannot run past `name`. Of repeated headers the
    // first one wins.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return std::nullopt;
}

HttpAnswer http_answer(std::string_view raw) {
  HttpAnswer a;
  const auto end = raw.find("\r\n\r\n");
  // In "HTTP/1.1 200" the code takes offsets 9 to 11, hence the minimum of 12 bytes. Anything
  // shorter or without a blank line keeps status 0.
  if (end == std::string_view::npos || raw.size() < 12) return a;
  a.status = std::stoi(std::string(raw.substr(9, 3)));
  std::string_view head = raw.substr(0, end);
  head.remove_prefix(std::min(head.size(), head.find("\r\n") == std::string_view::npos ? head.size() : head.find("\r\n") + 2));
  while (!head.empty()) {
    const auto nl = head.find("\r\n");
    const std::string_view line = head.substr(0, nl);
    const auto colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // A line without a colon becomes a name with an empty value.
    a.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    // The head was cut before the blank line, so its last header has no line break after it.
    if (nl == std::string_view::npos) break;
    head.remove_prefix(nl + 2);
  }
  // The body is kept as received; no transfer coding is undone.
  a.body = std::string(raw.substr(end + 4));
  return a;
}

HttpAnswer http_request(std::uint16_t port, std::string_view method, std::string_view target,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        std::optional<std::string_view> body) {
  std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [n, v] : headers) request += n + ": " + v + "\r\n";
  if (body) request += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  request += "Connection: close\r\n\r\n";
  if (body) request += *body;
  return http_answer(http_exchange(port, request));
}

Child::Child(const std::string& program, std::vector<std::string> args, const Env& env_changes, const Output& output)
    : err_(output.stderr_file) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    // The filter runs before env_changes are applied, so HALVESTROM_ variables given by the test
    // still reach the child.
    if (eq == std::string::npos || entry.starts_with("HALVESTROM_")) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env_changes) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  // Pointers are taken only once env_text is complete: growing the vector could move the strings
  // and leave earlier pointers dangling. The same holds for args, where the program name goes in
  // first.
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Close-on-exec keeps the test's pipe ends out of the child, which would otherwise hold its own
  // stdin open and never see its end. The dup2 copies on 0 and 1 do not carry the flag.
  if (output.pipes && ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (output.stdout_file)
      posix_spawn_file_actions_addopen(&fa, 1, output.stdout_file->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    else
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The child's ends are closed here too; while the test held the writing end, reading stdout_
  // would not end when the child exits.
  if (in[0] >= 0) ::close(in[0]);
  if (out[1] >= 0) ::close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
}

Child::~Child() {
  if (stdin_ >= 0) ::close(stdin_);
  if (stdout_ >= 0) ::close(stdout_);
  // A set code_ means the process was already reaped and its pid may belong to another one, so
  // only an unreaped child is killed. The waitpid after the kill leaves no zombie.
  if (pid_ > 0 && !code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Child::poll() {
  // A process can be reaped only once, so the first result is kept and given again on later calls.
  if (code_) return true;
  int status = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  // A child ended by SIGKILL (9) gives 137, the way shells report it.
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  eventually([&] { return poll(); }, timeout);
  return code_;
}

void Child::signal(int sig) const {
  // The guard matters because kill with pid -1 would signal every process the caller may signal.
  if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> Child::stop(std::chrono::milliseconds timeout) {
  // A child that ignores SIGTERM is left running and gives nullopt; SIGKILL comes only from the
  // destructor.
  signal(SIGTERM);
  return wait(timeout);
}

std::string Child::first_line() {
  std::string line;
  // Reading byte by byte takes nothing past the newline from the pipe. The read blocks without a
  // timeout, and end of input returns what came so far.
  char c;
  while (stdout_ >= 0 && ::read(stdout_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::unique_ptr<platform::ShellDriverClient> connect_driver(const fs::path& socket, std::chrono::milliseconds timeout) {
  std::unique_ptr<platform::ShellDriverClient> client;
  eventually(
      [&] {
        auto c = platform::ShellDriverClient::connect(socket);
        if (c) client = std::move(*c);
        return client != nullptr;
      },
      timeout);
  return client;
}

std::unique_ptr<testing::RemotePage> attach_page(const fs::path& socket, testing::RemotePage::Target target,
                                                 std::chrono::milliseconds timeout) {
  std::unique_ptr<testing::RemotePage> page;
  eventually(
      [&] {
        auto p = testing::RemotePage::attach(socket, target);
        // An attach that succeeds is not enough: a page not attached to a window within 200 ms is
        // dropped, and the next round makes a new one.
        if (p && (*p)->wait_attached(200ms)) page = std::move(*p);
        return page != nullptr;
      },
      timeout);
  return page;
}

}  // namespace pelnor::e2e
