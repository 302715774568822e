/*
 * Runs blocking HTTP requests through libcurl and gathers status, headers and body.
 * HttpClient::send configures a new easy handle for each call, points the callbacks at a Transfer
 * on its own stack, and lets perform drive it, with polling when the request has a cancel flag. A
 * client that keeps connections attaches one curl share to its handles, guarded by a mutex for
 * each kind of shared data. The other functions are helpers for header lookup, method and status
 * text, and telling whether an address is https or loopback.
 */
#include "app/http_client.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "base/fs.h"
#include "base/text.h"

namespace pelnor::app {

namespace {

void global_init() {
  // Clients may be built on several threads at once: the first does curl's global set-up and the
  // others wait until it has finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the curl callbacks need to know about the running request. Both pointers are borrowed from
// send, so a Transfer is good only until send returns.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  bool headers_done = false;  // the final answer's header block ended
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // The limit is tested before appending, so the body never grows past it. With max_body 10 and 8
  // bytes held, a block of 4 would make 12 and is refused, and the 8 stay. A body of exactly 10
  // passes. The flag is needed because curl itself reports no more than a write error.
  if (t->request->max_body && t->response->body.size() + n > *t->request->max_body) {
    t->too_large = true;
    return 0;  // curl stops with a write error
  }
  t->response->body.append(data, n);
  return n;
}

// Curl calls this once for each header line, the status line and the closing blank line included.
// It must return the full length even for lines it ignores, because a different count makes curl
// abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) or redirect answer's headers are dropped.
    t->response->headers.clear();
    // Cleared again so that a failure after an interim answer, but before the final headers, is
    // not mistaken for a failure in the body.
    t->headers_done = false;
    return n;
  }
  if (line.empty()) {
    t->headers_done = true;
    return n;
  }
  if (!t->request->want_headers) return n;
  // Cuts at the first colon only, so a value may hold colons itself. A line without one is
  // skipped.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  t->response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, the code that perform also
  // sets, so send words both cases alike. When perform falls back to curl_easy_perform, this is
  // the only place that looks at the flag.
  return t->request->cancel && t->request->cancel->load() ? 1 : 0;
}

// A request that can be abandoned goes on a connection that is reset, not closed, when it ends
// (given up, or with its process killed): the server tells a caller gone from one that only ended
// its sending side and still reads the answer.
int reset_on_close(void*, curl_socket_t socket, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) {
    // Lingering switched on with a time of zero makes close send a reset and drop unsent data.
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  return CURL_SOCKOPT_OK;
}

// A request that can be cancelled runs on a multi handle of its own that looks at the flag every
// 50 ms: curl_easy_perform notices it only at its next progress call, up to a second later, and
// the server should see the connection close as soon as the caller gives up. Taking the handle
// out of the transfer closes its connection.
CURLcode perform(CURL* curl, const HttpRequest& request) {
  if (!request.cancel) return curl_easy_perform(curl);
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
  // Without a working multi handle the request still runs; cancelling then just takes effect
  // later, through on_progress.
  if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return curl_easy_perform(curl);
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      // A multi handle failure carries no transfer result, so a general send error stands in and
      // takes send's usual failure path.
      result = CURLE_SEND_ERROR;
      break;
    }
    bool done = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        done = true;
      }
    }
    // Completion is tested before the flag: a transfer that finished in this round keeps its
    // result even if the caller cancelled meanwhile.
    if (done || running == 0) break;
    if (request.cancel->load()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Socket activity ends the wait early, so 50 ms bounds the delay in seeing the flag and does
    // not slow the transfer.
    curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
  }
  // The easy handle has to leave the multi handle before that is destroyed on return. It still
  // belongs to send, which goes on to read the status and errno from it.
  curl_multi_remove_handle(multi.get(), curl);
  return result;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// The curl share and its mutexes, indexed by curl's number for the kind of data. Curl keeps this
// object's address as callback user data, so it lives on the heap and must not move. The access
// mode is ignored: readers lock exclusively too.
struct HttpClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

HttpClient::HttpClient(ConnectionReuse reuse) {
  global_init();
  if (reuse == ConnectionReuse::fresh) return;
  shared_ = std::make_unique<Shared>();
  shared_->share = curl_share_init();
  // If curl cannot create a share, the client carries on like a fresh one, because send attaches a
  // share only when shared_ is set.
  if (shared_->share == nullptr) {
    shared_.reset();
    return;
  }
  curl_share_setopt(shared_->share, CURLSHOPT_LOCKFUNC, &Shared::lock);
  curl_share_setopt(shared_->share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  curl_share_setopt(shared_->share, CURLSHOPT_USERDATA, shared_.get());
  curl_share_setopt(shared_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(shared_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(shared_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

HttpClient::~HttpClient() {
  // This runs before the members are destroyed, so the mutexes still exist if curl calls the lock
  // functions during clean-up. Each send on this client must have returned by then.
  if (shared_ && shared_->share != nullptr) curl_share_cleanup(shared_->share);
}

base::Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return base::fail("could not create an HTTP request");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> guard(curl, &curl_easy_cleanup);
  // Zeroed so that an empty first character later means curl left no message, and the general text
  // for the code is used.
  std::array<char, CURL_ERROR_SIZE> error{};
  HttpResponse response;
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" round trip before a body.
  headers = curl_slist_append(headers, "Expect:");
  // A body goes with the caller's Content-Type or none: the library would add a form type.
  const bool typed = std::ranges::any_of(
      request.headers, [](const auto& header) { return base::equals_ignore_ascii_case(header.first, "Content-Type"); });
  if (request.body && !typed) headers = curl_slist_append(headers, "Content-Type:");
  // Curl does not copy the list, so it must stay alive until the transfer has ended.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(headers, &curl_slist_free_all);

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed: a 3xx answer comes back to the caller as an ordinary response.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  Transfer transfer{&request, &response};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  if (request.cancel) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &reset_on_close);
  }
  // HEAD needs NOBODY, since changing the method word alone would leave curl waiting for a body. A
  // GET with a body must name its method, because setting POSTFIELDS would otherwise turn it into
  // a POST.
  if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.body) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    // The explicit size lets a body contain zero bytes. POSTFIELDS keeps only the pointer, so the
    // request's body must stay unchanged until send returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.timeout) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  if (shared_) curl_easy_setopt(curl, CURLOPT_SHARE, shared_->share);
  // The first option passes over kept connections, and the second closes this one afterwards so
  // that it does not join them.
  if (request.send_once) {
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  }

  CURLcode code = perform(curl, request);
  if (code != CURLE_OK) {
    std::string text = error[0] != '\0' ? std::string(error.data()) : curl_easy_strerror(code);
    // These two replace curl's own wording, which would speak of a failed write or an aborted
    // callback.
    if (transfer.too_large) text = "the answer is larger than " + std::to_string(*request.max_body) + " bytes";
    if (code == CURLE_ABORTED_BY_CALLBACK) text = "the request was cancelled";
    // The system's own reason (a sandbox's "Operation not permitted", say) when curl's text
    // leaves it out: callers tell a refusal from an absent server by it.
    long os_errno = 0;
    if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0) {
      const std::string reason = base::errno_text(static_cast<int>(os_errno));
      // Appended only when missing: "Failed to connect" gains ": Connection refused", but a
      // message that already says so is not given it twice.
      if (text.find(reason) == std::string::npos) text += ": " + reason;
    }
    long got = 0;
    // This path returns a successful result, so callers that set split_body_failure must check
    // body_error. It also covers a body stopped by max_body or by cancelling once the headers were
    // in.
    if (request.split_body_failure && transfer.headers_done &&
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &got) == CURLE_OK && got != 0) {
      response.status = static_cast<int>(got);
      response.body_error = std::move(text);
      return response;
    }
    return base::fail(std::move(text));
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  return response;
}

HttpClient& shared_http_client() {
  static HttpClient client(ConnectionReuse::kept);
  return client;
}

HttpLimits& http_limits() {
  static HttpLimits limits;
  return limits;
}

// Finds nothing unless the request set want_headers, since the list stays empty otherwise.
std::optional<std::string> http_header(const HttpResponse& response, std::string_view name) {
  const std::string wanted = lower_ascii(name);
  for (const auto& [key, value] : response.headers)
    if (lower_ascii(key) == wanted) return value;
  return std::nullopt;
}

bool http_method_valid(std::string_view method) {
  if (method.empty()) return false;
  constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  // Spaces, control characters and non-ASCII bytes all fail, so "GET x" is not a method.
  return std::ranges::all_of(method, [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

std::string_view http_reason_phrase(int status) {
  struct Entry {
    int code;
    std::string_view phrase;
  };
  static constexpr Entry kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
      {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
      {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
      {425, "Too Early"}, {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
      {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  for (const auto& e : kPhrases)
    if (e.code == status) return e.phrase;
  return "<unknown status code>";
}

bool secure_or_loopback(std::string_view base_url) {
  std::string lower = lower_ascii(base_url);
  if (lower.starts_with("https://")) return true;
  if (!lower.starts_with("http://")) return false;
  std::string_view authority = std::string_view(lower).substr(7);
  authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
  // In "localhost:1@other" the host is "other", yet the cut at the colon below would leave
  // "localhost". User information is therefore refused outright.
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (host.starts_with('[')) {
    auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    // Only the short spelling counts; "[0:0:0:0:0:0:0:1]" is answered with false.
    return host.substr(1, close - 1) == "::1";
  }
  host = host.substr(0, std::min(host.find(':'), host.size()));
  if (host == "localhost") return true;
  // 127.0.0.0/8 in dotted-decimal form.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t i = 0;
  while (i <= host.size()) {
    auto dot = std::min(host.find('.', i), host.size());
    std::string_view part = host.substr(i, dot - i);
    if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    // At most three digits get this far, so std::stoi cannot throw.
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

}  // namespace pelnor::app
