// Request bodies: the JSON content type, the 2 MiB cap on every route (raw uploads and chunked
// bodies included), the JSON text's depth limit, one value with nothing after it, the exact answers,
// refusals answered before the body, and framings the server cannot tell.
#include <gtest/gtest.h>

#include "api/router.h"
#include "api_fixture.h"

namespace pelnor::api_test {
namespace {

using base::json::Json;
using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t kCap = 2'097'152;
const std::string kTooLong = "Failed to buffer the request body: length limit exceeded";

class ApiBody : public ApiFixture {
 protected:
  Answer post(std::string_view path, std::string_view body, std::optional<std::string> type = "application/json") {
    Headers headers = {{"x-halvestrom-token", token_}};
    if (type) headers.emplace_back("Content-Type", *type);
    return send_request(echo_port_, request_text("POST", path, headers, body));
  }
};

// A JSON string of exactly `n` bytes.
std::string json_string_of(std::size_t n) { return "\"" + std::string(n - 2, 'a') + "\""; }

TEST_F(ApiBody, EveryBodyIsCappedAtTwoMebibytes) {
  const Answer at_cap = post("/mcp/client_seen", json_string_of(kCap));
  EXPECT_EQ(at_cap.status, 200) << at_cap.body.substr(0, 200);
  EXPECT_EQ(Json::parse(at_cap.body)["body"], kCap - 2);
  const Answer over = post("/mcp/client_seen", json_string_of(kCap + 1));
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.body, kTooLong);
  EXPECT_EQ(over.header("Content-Type"), "text/plain; charset=utf-8");

  // The picture uploads read raw bytes under the same cap.
  for (std::string_view path : {"/mcp/browser/export_upload", "/mcp/pptx/export_upload"}) {
    const Answer png = post(path, std::string(kCap, '\x89'), std::nullopt);
    EXPECT_EQ(png.status, 200) << path;
    EXPECT_EQ(Json::parse(png.body)["raw_size"], kCap);
    const Answer big = post(path, std::string(kCap + 1, '\x89'), std::nullopt);
    EXPECT_EQ(big.status, 413) << path;
    EXPECT_EQ(big.body, kTooLong);
  }
}

TEST_F(ApiBody, ChunkedBodiesCountTheirDecodedBytes) {
  const auto chunked = [&](std::size_t total) {
    std::string req = "POST /mcp/browser/export_upload HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    constexpr std::size_t kChunk = 65536;
    for (std::size_t sent = 0; sent < total; sent += kChunk) {
      const std::size_t n = std::min(kChunk, total - sent);
      req += fmt::format("{:x}\r\n", n) + std::string(n, 'p') + "\r\n";
    }
    return req + "0\r\n\r\n";
  };
  const Answer ok = send_request(echo_port_, chunked(kCap));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(Json::parse(ok.body)["raw_size"], kCap);
  const Answer over = send_request(echo_port_, chunked(kCap + 1));
  EXPECT_EQ(over.status, 413);
  EXPECT_EQ(over.body, kTooLong);
}

TEST_F(ApiBody, JsonRoutesNeedAJsonContentTypeBeforeTheBodyIsRead) {
  const std::pair<std::optional<std::string>, bool> types[] = {
      {"application/json", true},
      {"application/json; charset=utf-8", true},
      {"Application/JSON", true},
      {"application/vnd.api+json", true},
      {"application/merge-patch+JSON;q=1", true},
      {std::nullopt, false},
      {"text/plain", false},
      {"text/json", false},
      {"application/jsonx", false},
      {"application/", false},
      {"json", false},
      {"application/json\xC3\xA9", false},
  };
  for (const auto& [type, accepted] : types) {
    SCOPED_TRACE(type.value_or("<none>"));
    const Answer a = post("/mcp/create", "{}", type);
    EXPECT_EQ(a.status, accepted ? 200 : 415);
    if (!accepted) {
      EXPECT_EQ(a.body, "Expected request with `Content-Type: application/json`");
    }
  }
  // 415 comes before the body: a body over the cap is not looked at.
  EXPECT_EQ(post("/mcp/create", std::string(kCap + 1, ' '), "text/plain").status, 415);
}

TEST_F(ApiBody, TheJsonTextIsOneValueReadFromItsFirstByte) {
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    std::string body;
    int status;
    std::string answer;  // the echoed body, or the whole refusal
  };
  const Case cases[] = {
      {R"({"window_label":"a"} and then text)", 400,
       "Failed to parse the request body as JSON: trailing characters at line 1 column 22"},
      {"[1]]", 400, "Failed to parse the request body as JSON: trailing characters at line 1 column 4"},
      {" [1] \r\n", 200, "[1]"},
      {nested(127), 200, Json::parse(nested(127)).dump()},
      {nested(128), 400, "Failed to parse the request body as JSON: recursion limit exceeded at line 1 column 128"},
      {"", 400, "Failed to parse the request body as JSON: EOF while parsing a value at line 1 column 0"},
      {" \n\t", 400, "Failed to parse the request body as JSON: EOF while parsing a value at line 2 column 1"},
      {"[1,]", 400, "Failed to parse the request body as JSON: trailing comma at line 1 column 4"},
      {R"({"a":)", 400, "Failed to parse the request body as JSON: EOF while parsing a value at line 1 column 5"},
      {R"({"a":1,"a":2})", 200, R"({"a":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    const Answer a = post("/mcp/client_seen", c.body);
    ASSERT_EQ(a.status, c.status) << a.body;
    if (c.status == 200) {
      EXPECT_EQ(Json::parse(a.body)["body"].dump(), c.answer);
    } else {
      EXPECT_EQ(a.body, c.answer);
    }
  }
  // A body of 2 MiB of "[" ends at the depth limit, not in a stack overflow.
  EXPECT_EQ(post("/mcp/client_seen", std::string(kCap, '[')).status, 400);
}

TEST_F(ApiBody, ABodyNoRouteReadsIsDrainedAfterAnAnswerAndTheConnectionGoesOn) {
  const std::string with_body =
      request_text("POST", "/mcp/file/projects", {{"x-halvestrom-token", token_}}, std::string(1000, 'z'));
  const std::string port = request_text("GET", "/mcp/port");
  const auto answers = exchange_all(echo_port_, {with_body, port});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[1].status, 200);
  EXPECT_FALSE(answers[1].closed);
}

TEST_F(ApiBody, ARequestRefusedFromItsHeadIsAnsweredBeforeItsBodyAndTheConnectionCloses) {
  // Only the head is sent, and a next request after it: the answer comes without the body, and
  // the next request is never run.
  struct Case {
    std::string name;
    std::string head;
    int status;
  };
  const std::string length = "Content-Length: 1000\r\n\r\n";
  const Case cases[] = {
      {"no token", "POST /mcp/create HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + length, 401},
      {"wrong token", "POST /mcp/client_seen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                             std::string("x-halvestrom-token: ") + token_ + "\r\n"
                      "Origin: chrome-extension://" + std::string(32, 'z') + "\r\n" + length, 403},
      {"no JSON type", "POST /mcp/create HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvestrom-token: " + token_ + "\r\n" + length,
       415},
      {"unknown path", "POST /mcp/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvestrom-token: " + token_ + "\r\n" + length,
       404},
      {"no such method", "PUT /mcp/create HTTP/1.1\r\nHost: 127.0.0.1\r\nx-halvestrom-token: " + token_ + "\r\n" + length,
       405},
      {"chunked, no token", "POST /mcp/create HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n3e8\r\n", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answers = exchange_all(echo_port_, {c.head, request_text("GET", "/mcp/port")});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, c.status);
    EXPECT_TRUE(answers[0].closed);
  }
}

TEST_F(ApiBody, FramingTheServerCannotTellIsRefusedAndTheConnectionCloses) {
  // Bytes after the head that would be a request of their own if the head were read as bodiless.
  const std::string smuggled = request_text("GET", "/mcp/port");
  struct Case {
    std::string encoding;
    int status;
  };
  const Case cases[] = {
      {"Transfer-Encoding: xchunked\r\n", 400},
      {"Transfer-Encoding: chunked, identity\r\n", 400},
      {"Transfer-Encoding: chunked, chunked\r\n", 400},
      {"Transfer-Encoding: \r\n", 400},
      {"Transfer-Encoding: xchunked\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n", 400},
      {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", 501},
  };
  const std::string post =
      "POST /mcp/client_seen HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nx-halvestrom-token: " +
      token_ + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const auto answers = exchange_all(echo_port_, {post + c.encoding + "\r\n" + smuggled, smuggled});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, c.status);
    EXPECT_TRUE(answers[0].closed);
  }
  // One chunked coding, in any letter case, is read.
  const std::string chunked = post + "Transfer-Encoding: Chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n";
  const auto answers = exchange_all(echo_port_, {chunked, smuggled});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[1].status, 200);
}

}  // namespace
}  // namespace pelnor::api_test
