#pragma once
// The local API's route table and the router that serves it: the three guards around every
// request (known paths or not), then 404 and 405 (with Allow), HEAD on GET routes, the checks of
// the WebSocket routes, the route's query record or body, and its handler from a table of
// handlers by name. Handlers not built into this Hub answer 501.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/http_types.h"
#include "api/queries.h"
#include "api/request_records.h"
#include "api/serve_stop.h"
#include "base/async.h"
#include "base/json_fwd.h"
#include "platform/shell/app.h"

namespace pelnor::api {

// Every body, raw picture uploads included, is held whole and capped at this many bytes.
inline constexpr std::size_t kBodyCap = 2 * 1024 * 1024;
// The JSON bodies nest at most this deep (the body's own object or array counting as one).
inline constexpr int kBodyMaxDepth = 127;

enum class Input {
  record,      // a JSON body read into the named request record
  json_value,  // any JSON document, handed on as read
  query,       // the named query record, from the query string
  none,        // neither body nor query is read
  raw,         // the body's bytes (PNG uploads)
  websocket,   // an upgrade to a WebSocket
};

struct Route {
  std::string_view method;
  std::string_view path;
  Input input;
  std::string_view record;  // record and query routes: the record's name
  std::string_view handler;
};

// The 54 method-and-path pairs in registration order.
const std::vector<Route>& route_table();

// What a handler receives.
struct ApiCall {
  platform::AppHandle app;
  const Request* request = nullptr;
  const Route* route = nullptr;
  base::json::Json body;                // JSON value routes: the value
  std::optional<RequestRecord> record;  // record routes: the record read from the body
  std::string raw_body;  // raw routes
  QueryRecord query;     // query routes
};

using Handler = std::function<base::Task<Reply>(ApiCall)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

// The handlers this Hub has built, by their names in the route table.
HandlerTable builtin_handlers();

// A body that could not be received: 413 or 400, with its message.
struct BodyFailure {
  int status;
  std::string message;
};
using BodyResult = std::expected<std::string, BodyFailure>;
// Receives the rest of the request's body; called at most once, after the guards.
using BodyReader = std::function<base::Task<BodyResult>()>;

// "application/json", or an "application" type whose subtype ends in "+json", parameters
// allowed, letter case aside; the value must be visible ASCII.
bool is_json_content_type(std::optional<std::string_view> value);

// Where a received body becomes its handler's argument: a record route's record (or its refusal
// answered), a JSON value route's value read from the first byte (one value, white space around
// it allowed, at most 127 levels deep; 400 when it is not JSON or more follows it).
base::Status route_body_argument(const Route& route, std::string_view body, ApiCall& call, Reply& refusal);

class Router {
 public:
  Router(platform::AppHandle app, HandlerTable handlers);

  // The answer to one request, the guards included. The body is read through `read_body`
  // only when the route reads one.
  base::Task<Reply> handle(const Request& request, BodyReader read_body) const;

  // The stop that every listener serving this router keeps to.
  ServeStop& stop() const { return *stop_; }

 private:
  base::Task<Reply> route(const Request& request, const BodyReader& read_body) const;
  base::Task<Reply> run_handler(const Route& route, ApiCall call) const;

  platform::AppHandle app_;
  HandlerTable handlers_;
  std::shared_ptr<ServeStop> stop_ = std::make_shared<ServeStop>();
};

}  // namespace pelnor::api
