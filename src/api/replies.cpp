#include "api/replies.h"

#include <array>

namespace pelnor::api {

Reply json_response(const base::json::Json& value) {
  Reply reply;
  reply.headers.emplace_back("Content-Type", "application/json");
  reply.body = base::json::write(value);
  return reply;
}

Reply failure_reply(int status, std::string message) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", std::string(kTextPlain));
  reply.body = std::move(message);
  return reply;
}

Reply chart_get_reply(const ChartGetReply& record) {
  // Declaration order, an absent text as null; the chart data keeps its own sorted members.
  std::string body = "{\"status\":";
  base::json::append_quoted(body, record.status);
  const auto member = [&body](std::string_view key, const std::optional<std::string>& value) {
    body += ",\"";
    body += key;
    body += "\":";
    if (value) {
      base::json::append_quoted(body, *value);
    } else {
      body += "null";
    }
  };
  member("window_label", record.window_label);
  member("json_path", record.json_path);
  member("png_path", record.png_path);
  body += ",\"chart_data\":";
  body += base::json::write(record.chart_data);
  body += "}";
  Reply reply;
  reply.headers.emplace_back("Content-Type", "application/json");
  reply.body = std::move(body);
  return reply;
}

}  // namespace pelnor::api
