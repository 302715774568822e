#include "api/replies.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.h"

namespace pelnor::api {

Reply json_response(const base::json::Json& value) {
  Reply reply;
  reply.headers.emplace_back("Content-Type", "application/json");
  reply.body = base::json::write(value);
  return reply;
}

namespace {

// Control bytes of the request that a failure echoes are written escaped ("\x00", "\r"), so that
// a reply never carries a raw NUL or a terminal's escape; line breaks and tabs are the layout of
// the Hub's own multi-line texts and stay.
std::string plain_text_of(std::string message) {
  const bool clean = std::ranges::none_of(message, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
  });
  if (clean) return message;
  std::string out;
  out.reserve(message.size() + 8);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= message.size(); ++i) {
    if (i < message.size() && message[i] != '\n' && message[i] != '\t') continue;
    out += base::escape_control_chars(std::string_view(message).substr(start, i - start));
    if (i < message.size()) out += message[i];
    start = i + 1;
  }
  return out;
}

}  // namespace

Reply failure_reply(int status, std::string message) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", std::string(kTextPlain));
  reply.body = plain_text_of(std::move(message));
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
