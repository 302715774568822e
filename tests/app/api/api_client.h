#pragma once
// A raw HTTP/1.1 client for the local API tests: the request goes out byte for byte as the test
// writes it (odd headers, bare bodies, chunked framing), and one answer is read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelnor::api_test {

struct Answer {
  int status = 0;  // 0: no answer (connection failed or closed first)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool closed = false;  // the server closed the connection after the answer

  std::optional<std::string> header(std::string_view name) const;
  bool has_header(std::string_view name) const { return header(name).has_value(); }
};

// "METHOD target HTTP/1.1", then Host: 127.0.0.1 unless `headers` has a Host (an empty value
// leaves it out), the headers, Content-Length when there is a body, and the body.
std::string request_text(std::string_view method, std::string_view target,
                         const std::vector<std::pair<std::string, std::string>>& headers = {},
                         std::optional<std::string_view> body = std::nullopt);

// Sends `request` (while reading) and reads one answer. A HEAD answer has no body.
Answer send_request(std::uint16_t port, std::string_view request, bool head = false);

// Several requests on one connection, answers in order.
std::vector<Answer> exchange_all(std::uint16_t port, const std::vector<std::string>& requests);

}  // namespace pelnor::api_test
