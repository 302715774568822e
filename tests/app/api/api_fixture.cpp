/*
 * Builds a handler table for the whole route table in which each handler answers with a JSON
 * account of the call it was given. A test can thus compare the body, query and record that
 * reached the handler with what it sent, without the real work being done.
 */
#include "api_fixture.h"

#include "api/replies.h"

namespace pelnor::api_test {

api::HandlerTable echo_handlers() {
  api::HandlerTable table;
  for (const api::Route& route : api::route_table()) {
    const std::string name(route.handler);
    // `name` is a capture of a coroutine lambda, so it lives in the lambda object inside the
    // table, not in the coroutine's frame: the table has to outlive the calls it started.
    table[name] = [name](api::ApiCall call) -> base::Task<api::Reply> {
      // Stays JSON null when the call carries none of the query types below; optional fields that
      // were left out become null too.
      base::json::Json query = nullptr;
      if (const auto* q = std::get_if<api::WaitReadyQuery>(&call.query)) {
        query = {{"window_label", q->window_label}, {"timeout_ms", q->timeout_ms ? base::json::Json(*q->timeout_ms) : nullptr}};
      } else if (const auto* q = std::get_if<api::BridgeChartQuery>(&call.query)) {
        query = {{"window_label", q->window_label}};
      } else if (const auto* q = std::get_if<api::BrowserExportPngQuery>(&call.query)) {
        query = {{"window_label", q->window_label},
                 {"scale_factor", q->scale_factor ? base::json::Json(*q->scale_factor) : nullptr}};
      } else if (const auto* q = std::get_if<api::ChartGetQuery>(&call.query)) {
        query = {{"path", q->path ? base::json::Json(*q->path) : nullptr},
                 {"window_label", q->window_label ? base::json::Json(*q->window_label) : nullptr}};
      }
      // A copy, because a long string is replaced by its length: 65 characters are echoed as the
      // number 65, 64 as the text.
      base::json::Json body = call.body;
      // Large bodies are echoed by their size only.
      if (body.is_string() && body.get_ref<const std::string&>().size() > 64) body = body.get_ref<const std::string&>().size();
      // A record as its compact text in declaration order.
      base::json::Json record = nullptr;
      if (call.record) record = base::json::write(api::request_record_json(*call.record));
      co_return api::json_response({{"handler", name},
                                    {"body", body},
                                    {"raw_size", call.raw_body.size()},
                                    {"query", query},
                                    {"record", record}});
    };
  }
  return table;
}

}  // namespace pelnor::api_test
