// Framing of the adapter's messages on standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "app_entry.h"
#include "mcp/methods.h"
#include "mcp_test_support.h"
#include "testing/temp_home.h"

namespace pelnor::mcp {
namespace {

using test::serve;

// Replies are compared byte for byte, so kPong also fixes the order in which the reply's keys are
// written: id, jsonrpc, result. Both byte counts are used as plain numbers in the tests below.
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";  // 40 bytes
const std::string kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})";      // 36 bytes

// The first argument is the whole header text, not just a number, so a test can pass a misspelt
// name, a sign or a missing value. Nothing checks the count against the body; many cases depend on
// the two disagreeing.
std::string header(std::string_view length_line, std::string_view body) {
  return std::string(length_line) + "\r\n\r\n" + std::string(body);
}

// The home is declared before the runtime and so is destroyed after it. SetUp puts the variable
// into that home's environment and installs the hooks before any test body starts a session.
class McpTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    mcp_install_hooks();
  }
  testing::TempHome home_;
  base::Runtime rt_;
};

TEST_F(McpTransport, AnswersInTheFramingOfEachMessage) {
  // The cases below write 40 and 36 as literals inside header text. If either message is edited,
  // these checks stop the test here instead of letting every framed case fail with a puzzling
  // difference.
  ASSERT_EQ(kPing.size(), 40u);
  ASSERT_EQ(kPong.size(), 36u);
  const std::string framed_pong = "Content-Length: 36\r\n\r\n" + kPong;
  struct Case {
    const char* what;
    // Each string is handed over as a separate read, so how a message is cut into strings is part
    // of the case.
    std::vector<std::string> input;
    std::string output;
  };
  // A reply takes the framing of the message it answers: a line gets a closing newline, a header
  // block gets a counted body with nothing after it. In "line then header then line" the last line
  // starts right after the 40th body byte, with no separator. In the repeated-header case, using
  // the first value, 7, would cut the body at seven bytes.
  const Case cases[] = {
      {"line", {kPing + "\n"}, kPong + "\n"},
      {"line at the end of input", {kPing}, kPong + "\n"},
      {"header", {header("Content-Length: 40", kPing)}, framed_pong},
      {"header name in mixed case, value between blanks", {header("cOnTeNt-LeNgTh:   40  ", kPing)}, framed_pong},
      {"leading plus", {header("Content-Length: +40", kPing)}, framed_pong},
      {"the last Content-Length counts", {"Content-Length: 7\r\nContent-Type: x\r\nContent-Length: 40\r\n\r\n" + kPing},
       framed_pong},
      {"separators between messages", {"\r\n \t\n" + kPing + "\n\r\n  \r\n" + header("Content-Length: 40", kPing) + "\n\n"},
       kPong + "\n" + framed_pong},
      {"line then header then line", {kPing + "\n" + header("Content-Length: 40", kPing) + kPing + "\n"},
       kPong + "\n" + framed_pong + kPong + "\n"},
      {"header split over reads", {"Cont", "ent-Length: 40\r", "\n\r\n", kPing.substr(0, 9), kPing.substr(9)}, framed_pong},
      {"blank line messages are skipped", {kPing + "\n \t \n" + kPing + "\n"}, kPong + "\n" + kPong + "\n"},
  };
  for (const auto& c : cases) {
    auto served = serve(rt_, c.input);
    // The text after the check is only evaluated when the check fails, so error() is not asked of
    // a status that holds a value.
    EXPECT_TRUE(served.status.has_value()) << c.what << ": " << served.status.error();
    EXPECT_EQ(served.out, c.output) << c.what;
  }
}

// Input that ends inside a header block or a counted body leaves nothing to read on to.
TEST_F(McpTransport, InputEndingInsideAMessageEndsTheSession) {
  struct Case {
    const char* what;
    std::string input;
    std::string error;
    std::string output;  // replies written before the end
  };
  // The first case sends one whole line before the unfinished block, and its reply must still be
  // in the output although the session then fails. The second announces 40 bytes and delivers 20,
  // so the session ends with no reply.
  const Case cases[] = {
      {"end inside the header block", kPing + "\nContent-Length: 40\r\n",
       "stdin closed while reading Content-Length headers", kPong + "\n"},
      {"end inside the body", header("Content-Length: 40", kPing.substr(0, 20)),
       "stdin body read error: failed to fill whole buffer", ""},
  };
  for (const auto& c : cases) {
    auto served = serve(rt_, {c.input});
    // This has to stop the test, because the next line reads the error, which is there only when
    // the status holds no value.
    ASSERT_FALSE(served.status.has_value()) << c.what;
    EXPECT_EQ(served.status.error(), c.error) << c.what;
    EXPECT_EQ(served.out, c.output) << c.what;
  }
}

// A message that cannot be taken as sent is answered with a parse error, and the next one is
// read where it starts.
TEST_F(McpTransport, BadFramingIsAParseErrorAndReadingGoesOn) {
  // The text is pasted into the JSON as it stands, without escaping, so it must not contain quotes
  // or backslashes.
  const auto refusal = [](std::string_view message) {
    return R"({"error":{"code":-32700,"message":")" + std::string(message) + R"("},"id":null,"jsonrpc":"2.0"})";
  };
  // Counts the body itself, so the expected error replies need no lengths worked out by hand.
  const auto framed = [](const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string framed_pong = framed(kPong);
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::string output;
  };
  // Offsets count bytes from 0 at the start of the message. In "line not UTF-8" the quote, a and b
  // take 0 to 2, so the bad byte is at 3. With a length of 60 the JSON text ends at 40, and the 20
  // bytes beyond it must be given back, since they begin the next header block. Blanks after the
  // text count as the message's: with 45, the newline and space move the end to 42. With 90, the
  // end is 41 and both following lines are still answered.
  const Case cases[] = {
      {"line not UTF-8", {"\"ab\xc3\x28\"\n" + kPing + "\n"},
       refusal("Parse error: invalid UTF-8 at offset 3") + "\n" + kPong + "\n"},
      // (A request's id is read despite its bytes, so that its client hears the refusal.)
      {"request not UTF-8", {R"({"jsonrpc":"2.0","id":3,"method":"ping","x":")" "\xc3\x28\"}\n" + kPing + "\n"},
       R"({"error":{"code":-32700,"message":"Parse error: invalid UTF-8 at offset 45"},"id":3,"jsonrpc":"2.0"})" "\n" +
           kPong + "\n"},
      {"body not UTF-8 with an id", {header("Content-Length: 11", "{\"id\":\"q\xff\"}") + header("Content-Length: 40", kPing)},
       framed(R"({"error":{"code":-32700,"message":"Parse error: invalid UTF-8 at offset 8"},"id":"q)" "\xef\xbf\xbd"
              R"(","jsonrpc":"2.0"})") +
           framed_pong},
      {"body not UTF-8", {header("Content-Length: 2", "\xff\xfe") + header("Content-Length: 40", kPing)},
       framed(refusal("Parse error: invalid UTF-8 at offset 0")) + framed_pong},
      {"header line not UTF-8", {"Content-Length: 40\r\nX-Note: \xff\r\n\r\n" + kPing + kPing + "\n"},
       framed(refusal("Parse error: a header line is not valid UTF-8")) + kPong + "\n"},
      {"length ends inside the body", {header("Content-Length: 10", kPing) + kPing + "\n"},
       framed(refusal("Parse error: the Content-Length (10) ends inside the message, whose JSON text runs to byte 40")) +
           kPong + "\n"},
      {"a count of nothing leaves the next line its own", {header("Content-Length: 0", "") + kPing + "\n"},
       framed(refusal("Parse error: EOF while parsing a value at offset 0")) + kPong + "\n"},
      {"length runs into a header message",
       {header("Content-Length: 60", kPing) + header("Content-Length: 40", kPing)},
       framed(refusal("Parse error: the Content-Length (60) runs past the message, whose JSON text ends at byte 40")) +
           framed_pong},
      {"length runs into a line message, in later reads", {header("Content-Length: 45", kPing), "\n ", kPing + "\n"},
       framed(refusal("Parse error: the Content-Length (45) runs past the message, whose JSON text ends at byte 42")) +
           kPong + "\n"},
      {"blanks filling the length are the body's", {header("Content-Length: 43", kPing + " \r\n") + kPing + "\n"},
       framed_pong + kPong + "\n"},
      {"two messages in one count, then one in each framing",
       {header("Content-Length: 82", R"({"jsonrpc":"2.0","id":5,"method":"ping"} {"jsonrpc":"2.0","id":52,"method":"ping"})") +
        header("Content-Length: 40", kPing) + kPing + "\n"},
       framed(refusal("Parse error: trailing characters at offset 41")) + framed_pong + kPong + "\n"},
      {"a NUL ending the count", {header("Content-Length: 41", kPing + std::string(1, '\0')) + header("Content-Length: 40", kPing)},
       framed(refusal("Parse error: trailing characters at offset 40")) + framed_pong},
      {"length runs over a whole line message into the next",
       {header("Content-Length: 90", kPing) + "\n" + kPing + "\n" + kPing + "\n"},
       framed(refusal("Parse error: the Content-Length (90) runs past the message, whose JSON text ends at byte 41")) +
           kPong + "\n" + kPong + "\n"},
      {"a header block whose first line is spoilt is read as lines, and the next block found after its body",
       {"Content-Lenght: 40\r\n\r\n" + kPing + header("Content-Length: 40", kPing) + kPing + "\n"},
       refusal("Parse error: expected value at offset 0") + "\n" + kPong + "\n" + framed_pong + kPong + "\n"},
      {"braces and quotes inside strings", {header("Content-Length: 5", R"({"jsonrpc":"2.0","id":1,"method":"ping","x":"}\"{"})") + kPing + "\n"},
       framed(refusal("Parse error: the Content-Length (5) ends inside the message, whose JSON text runs to byte 51")) +
           kPong + "\n"},
  };
  // A refusal must leave the status good: only the output shows that a message was turned down.
  for (const auto& c : cases) {
    auto served = serve(rt_, c.input);
    EXPECT_TRUE(served.status.has_value()) << c.what << ": " << served.status.error();
    EXPECT_EQ(served.out, c.output) << c.what;
  }
  // A body that is merely cut short, with nothing of it buffered after, is answered at once.
  auto broken = serve(rt_, {header("Content-Length: 10", kPing.substr(0, 10))});
  ASSERT_TRUE(broken.status.has_value()) << broken.status.error();
  // The ten bytes are {"jsonrpc", a key with no colon after it. The case above with the same
  // length had the rest of the object already buffered, so it could be told that the text runs to
  // byte 40; here the parser can only report that the input ran out.
  EXPECT_EQ(broken.out, framed(refusal("Parse error: EOF while parsing an object at offset 10")));
}

// A header block whose Content-Length cannot be read is answered with a parse error; its body,
// of unknown length, is passed over to the end of its JSON text, and the next message is read
// in its own framing.
TEST_F(McpTransport, AHeaderBlockWithoutALengthIsAnsweredAndReadingGoesOn) {
  // Joins the error body and its frame in one step, since every refusal in this test answers a
  // header block and is therefore framed.
  const auto refused = [](std::string_view message) {
    const std::string body =
        R"({"error":{"code":-32700,"message":")" + std::string(message) + R"("},"id":null,"jsonrpc":"2.0"})";
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // One message in each framing follows every faulty block. If too much or too little of the body
  // were passed over, at least one of these two replies would be missing or replaced by an error.
  const std::string next = header("Content-Length: 40", kPing) + kPing + "\n";
  const std::string next_answered = "Content-Length: 36\r\n\r\n" + kPong + kPong + "\n";
  const std::string invalid = "Parse error: invalid Content-Length: ";
  struct Case {
    const char* what;
    std::string block;  // the faulty message, followed in the input by `next`
    std::string error;
  };
  // Without a usable length, the end of the body has to be found from its text. Braces inside
  // strings must not count, and a header name inside a string must not be taken for the next
  // block. An unfinished body ends where a line starts a new header block, and text that is not
  // JSON ends with its line. The number in "beyond 64 bits" is 2 to the power 64, one more than an
  // unsigned 64-bit integer holds.
  const Case cases[] = {
      {"a byte that is not UTF-8 in the value", "Content-Length: 40\xff\r\n\r\n" + kPing,
       "Parse error: a header line is not valid UTF-8"},
      {"a byte that is not UTF-8 before the colon", "Content-Length\xff: 40\r\n\r\n" + kPing,
       "Parse error: a header line is not valid UTF-8"},
      {"minus sign", header("Content-Length: -40", kPing), invalid + "invalid digit found in string"},
      {"letter after the digits", header("Content-Length: 40x", kPing), invalid + "invalid digit found in string"},
      {"empty value", header("Content-Length:", kPing), invalid + "cannot parse integer from empty string"},
      {"beyond 64 bits", header("Content-Length: 18446744073709551616", kPing),
       invalid + "number too large to fit in target type"},
      {"a later invalid length replaces a good one", "Content-Length: 40\r\nContent-Length: x\r\n\r\n" + kPing,
       invalid + "invalid digit found in string"},
      {"blank before the colon", header("Content-Length : 40", kPing),
       "Parse error: Content-Length framing missing Content-Length header"},
      {"a body over lines, with braces and a header name in its strings",
       header("Content-Length: x", "{\"a\": \"}\\\"{\",\n\"b\": [\n\"\\nContent-Length: 3\"]}"),
       invalid + "invalid digit found in string"},
      {"a body cut short ends where a header block starts", header("Content-Length: x", "{\"a\": [1,\r\n"),
       invalid + "invalid digit found in string"},
      {"no body", header("Content-Length: x", ""), invalid + "invalid digit found in string"},
      {"a body that is no JSON text ends with its line", header("Content-Length: x", "ping me\n"),
       invalid + "invalid digit found in string"},
  };
  for (const auto& c : cases) {
    auto served = serve(rt_, {c.block + next});
    EXPECT_TRUE(served.status.has_value()) << c.what << ": " << served.status.error();
    // Comparing the whole output also proves that the skipped body caused no second refusal.
    EXPECT_EQ(served.out, refused(c.error) + next_answered) << c.what;
  }
  // Read a byte at a time, the body and the next block's name arrive in pieces.
  std::vector<std::string> bytes;
  // Each string holds one byte. The body is an object left open, so it ends only where the next
  // block begins, and that can be decided only once enough letters of the name have come in.
  for (char b : header("Content-Length: x", "{\"a\":\n") + next) bytes.emplace_back(1, b);
  auto served = serve(rt_, bytes);
  EXPECT_TRUE(served.status.has_value()) << served.status.error();
  EXPECT_EQ(served.out, refused(invalid + "invalid digit found in string") + next_answered);
}

TEST_F(McpTransport, AMessageOverTheLimitIsAnsweredAndReadingGoesOn) {
  // One byte over the limit, 67108865 in all, which is the length the body case announces.
  const std::string too_long(kMaxMessageBytes + 1, 'x');
  // The code is -32600, not the -32700 of the framing errors, and the id is null: the request is
  // refused for its size, not for its syntax.
  const std::string refused =
      R"({"error":{"code":-32600,"message":"Invalid Request: the message is larger than 67108864 bytes"},)"
      R"("id":null,"jsonrpc":"2.0"})";
  const std::string framed_refusal = "Content-Length: " + std::to_string(refused.size()) + "\r\n\r\n" + refused;
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::string output;
  };
  // In the first case the newline comes in a read of its own after the long text, so the reader
  // must go on discarding until it arrives and then answer the ping behind it. In the body case
  // exactly the announced number of bytes is passed over, and the ping follows with no separator.
  const Case cases[] = {
      {"a line", {kPing + "\n", too_long, "\n" + kPing + "\n"}, kPong + "\n" + refused + "\n" + kPong + "\n"},
      {"a line at the end of input", {too_long}, refused + "\n"},
      {"a body", {header("Content-Length: 67108865", ""), too_long, kPing + "\n"}, framed_refusal + kPong + "\n"},
  };
  for (const auto& c : cases) {
    auto served = serve(rt_, c.input);
    EXPECT_TRUE(served.status.has_value()) << c.what << ": " << served.status.error();
    EXPECT_EQ(served.out, c.output) << c.what;
  }
  // A body announced past the limit that never comes still ends the session.
  auto cut = serve(rt_, {header("Content-Length: 67108865", "x")});
  ASSERT_FALSE(cut.status.has_value());
  // The same text as for a short body within the limit: being too large does not excuse the body
  // from having to arrive.
  EXPECT_EQ(cut.status.error(), "stdin body read error: failed to fill whole buffer");
}

TEST_F(McpTransport, TwoObjectsOnOneLineAreOneMessageThatFailsToParse) {
  auto served = serve(rt_, {kPing + kPing + "\n"});
  ASSERT_TRUE(served.status.has_value());
  // Offset 40 is the opening brace of the second object. There is one reply with a null id, and
  // the first ping is not answered on its own.
  EXPECT_EQ(served.out, R"({"error":{"code":-32700,"message":"Parse error: trailing characters at offset 40"},"id":null,"jsonrpc":"2.0"})"
                        "\n");
}

TEST_F(McpTransport, WriteFailureEndsTheSession) {
  // The session is put together by hand here, because the test needs a sink of its own that it can
  // tell to refuse writes.
  test::ChunkSource in({kPing + "\n"});
  test::StringSink sink;
  sink.refuse = true;
  auto hub = hub_client_new(rt_);
  auto status = rt_.block_on(mcp_stdio_serve(rt_, in, sink, *hub));
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "stdout write error: Broken pipe (os error 32)");
}

// A header block whose first read brings only "Content" is not taken for a line: the reader
// waits for the rest of the name.
TEST_F(McpTransport, HeaderNameArrivingLaterIsStillAHeader) {
  // A real pipe is used because the pause between the two writes matters, which a list of ready
  // chunks cannot express.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([fd = fds[1]] {
    const std::string first = "Content";
    const std::string rest = "-Length: 40\r\n\r\n" + kPing;
    (void)!::write(fd, first.data(), first.size());
    // The pause gives the reader time to see "Content" alone. If the reader is slow and gets both
    // parts at once, the expected output is the same, so timing cannot make the test fail wrongly.
    // The writer closes its end afterwards, which is what lets the session finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!::write(fd, rest.data(), rest.size());
    ::close(fd);
  });
  FdSource in(fds[0]);
  auto served = serve(rt_, in);
  writer.join();
  ::close(fds[0]);
  // Checked only after the join and the close, since leaving the function with the thread still
  // joinable would terminate the program.
  ASSERT_TRUE(served.status.has_value()) << served.status.error();
  EXPECT_EQ(served.out, "Content-Length: 36\r\n\r\n" + kPong);
}

// A count whose last bytes could begin a header name ("c", "C", "Cont") holds them as its own
// when nothing has come past it: the message is answered while the input stays open, not once
// more input shows that no header block begins there.
TEST_F(McpTransport, ACountEndingInTheStartOfAHeaderNameIsAnsweredAtOnce) {
  const auto refusal = [](std::string_view message) {
    const std::string body =
        R"({"error":{"code":-32700,"message":")" + std::string(message) + R"("},"id":null,"jsonrpc":"2.0"})";
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // Also 40 bytes, so the first byte of the tail is at offset 40 for each of the three tails. With
  // "Cont" the announced length is 44.
  const std::string ping2 = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
  for (const std::string tail : {"c", "C", "Cont"}) {
    SCOPED_TRACE(tail);
    // The test writes requests to in[1] and the server reads them from in[0]; replies go into
    // out[1] and are read from out[0].
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // The session runs on its own thread because it returns only when its input closes, while the
    // test has to read the answer before that.
    std::thread server([&] {
      FdSource source(in[0]);
      FdSink sink(out[1]);
      auto hub = hub_client_new(rt_);
      EXPECT_TRUE(rt_.block_on(mcp_stdio_serve(rt_, source, sink, *hub)).has_value());
    });
    const std::string message = header("Content-Length: " + std::to_string(ping2.size() + tail.size()), ping2 + tail);
    ASSERT_EQ(::write(in[1], message.data(), message.size()), ssize_t(message.size()));
    const std::string expected = refusal("Parse error: trailing characters at offset 40");
    std::string got;
    pollfd p{out[0], POLLIN, 0};
    // A reply may come in pieces, so reading goes on until the expected length is reached. If
    // nothing comes for five seconds, poll returns 0 and the loop ends, so a silent server gives a
    // failed comparison and not a hang.
    while (got.size() < expected.size() && ::poll(&p, 1, 5000) == 1) {
      char buf[512];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    // Compared before in[1] is closed, because end of input would also make the server answer and
    // would hide a wait. It does not stop the test on failure, so the close and the join below
    // still run.
    EXPECT_EQ(got, expected) << "no answer while the input stayed open";
    ::close(in[1]);
    server.join();
    // These ends wait for the join, as the server thread uses two of them until it returns.
    for (int fd : {in[0], out[0], out[1]}) ::close(fd);
  }
}

}  // namespace
}  // namespace pelnor::mcp
