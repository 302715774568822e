#pragma once
// A scriptable account service on loopback for tests. Any method and path can be scripted with
// a status, body, delay or a dropped connection; every request is logged with its headers.
// Built in: GET /api/validate-token (401 for revoked or missing tokens), the sign-in pages
// /auth/hub/{google,sso,password} (302 to redirect_uri with a code and the state),
// POST /api/hub/exchange (checks the code and the PKCE pair) and /auth/hub/google/success.
// Control routes live under /__fake/ for tests that drive it from another process (POST, JSON body):
// script {method, path, status, body, delay_ms, drop}; user {token, name, email}; revoke {token};
// clear (scripts and log); requests (GET: the log with headers and bodies).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

namespace pelnor::testing {

class FakeAccountService {
 public:
  struct Script {
    int status = 200;
    std::string body{};
    std::chrono::milliseconds delay{0};
    bool drop = false;  // close the connection without answering
    std::string content_type = "application/json";
  };
  struct Request {
    std::string method;
    std::string target;  // path and query
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::map<std::string, std::string> query;  // decoded; a name given twice keeps the first value
    std::optional<base::json::Json> json;      // the body when it is JSON
    std::optional<std::string> header(const std::string& lower_name) const;
  };
  struct User {
    std::string token = "fake-token-1";
    std::optional<std::string> name = "Ada Example";
    std::optional<std::string> email = "ada@example.com";
  };

  struct Reply {
    Reply(int status_ = 200, std::string body_ = {}, std::string content_type_ = "application/json",
          std::vector<std::pair<std::string, std::string>> headers_ = {}, bool drop_ = false)
        : status(status_), body(std::move(body_)), content_type(std::move(content_type_)),
          headers(std::move(headers_)), drop(drop_) {}
    int status;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    bool drop;
  };
  // A model of further routes (projects, templates, ...) added by a test: it answers the requests
  // it knows and gives nothing for the rest. Scripts win over handlers; handlers are asked in the
  // order they were added, before the built-in routes. A handler runs on a connection thread and
  // keeps its own lock.
  using Handler = std::function<std::optional<Reply>(const Request&)>;
  void add_handler(Handler handler);

  FakeAccountService();
  ~FakeAccountService();
  FakeAccountService(const FakeAccountService&) = delete;
  FakeAccountService& operator=(const FakeAccountService&) = delete;

  int port() const { return port_; }
  std::string base_url() const;

  // Scripts a method ("*" for any) and path (without query); later scripts replace earlier ones.
  void script(std::string method, std::string path, Script script);
  // Queues one reply for a method ("*" for any) and path; queued replies are used up in order
  // before the path's script applies. The method's own queue is asked before "*"'s.
  void enqueue(std::string method, std::string path, Script script);
  // Clears the scripts and the queues.
  void clear_scripts();
  // Asked before queues and scripts for every request but the control routes: a reply it gives
  // is sent as it is (a gate such as a token check).
  void set_gate(Handler gate);
  // The reply when neither a queue, a script nor a handler answered, in place of the built-in
  // routes.
  void set_fallback(std::optional<Reply> reply);
  void revoke(std::string token);
  // The session the exchange hands out.
  void set_user(User user);

  std::vector<Request> requests() const;
  std::size_t count(std::string_view path) const;
  void clear_log();
  // Number of TCP connections accepted so far.
  std::size_t connections() const;

 private:
  void accept_loop();
  void serve(int fd);
  Reply handle(const Request& request);
  Reply control(const Request& request);

  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<int> open_fds_;
  std::map<std::pair<std::string, std::string>, Script> scripts_;
  std::map<std::pair<std::string, std::string>, std::deque<Script>> queues_;
  Handler gate_;
  std::optional<Reply> fallback_;
  std::vector<Request> log_;
  std::vector<Handler> handlers_;
  std::vector<std::string> revoked_;
  std::map<std::string, std::string> codes_;  // code -> code challenge
  User user_;
  std::size_t connections_ = 0;
  int next_code_ = 1;
};

}  // namespace pelnor::testing
