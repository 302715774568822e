#pragma once
// Framing of MCP messages on a byte stream: a message is either one line of text or a block of
// header lines (one of them Content-Length) followed by exactly that many bytes of body. The
// framing is decided per message, and a reply goes out in the framing of its request.
//
// The reader is blocking: the adapter runs it on the runtime's blocking pool, because standard
// input may be a file or /dev/null, which an event loop cannot watch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::mcp {

enum class MessageFraming { header, line };

struct IncomingMessage {
  std::string text;
  MessageFraming framing = MessageFraming::line;
  // A line or body larger than kMaxMessageBytes: passed over unread (the text is empty), to be
  // answered with an error while reading goes on.
  bool oversize = false;
  // A message whose bytes were read but cannot be taken as sent (not UTF-8, a Content-Length
  // that does not match its body, a header block without a length it can read, whose text is
  // then empty): the parse error to answer instead, while reading goes on.
  std::string framing_fault;
  // The fault is that its bytes are not UTF-8 (its text is kept).
  bool not_utf8 = false;
};

// The largest body or line accepted: a larger one is passed over before anything is allocated.
inline constexpr std::uint64_t kMaxMessageBytes = 64ull * 1024 * 1024;

// Where bytes come from: a read of up to `n` bytes, giving how many arrived (0 at the end of
// input) or the system's error text.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual base::Result<std::size_t> read(char* into, std::size_t n) = 0;
  // Ends a read that waits for input, and every later one, as at the end of input; callable
  // from any thread. The server calls it when it stops while a read ahead is still waiting.
  virtual void interrupt() {}
};

// Where replies go: the whole text or the system's error text ("write zero" when nothing was
// accepted).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual base::Status write(std::string_view bytes) = 0;
  virtual base::Status flush() = 0;
  // Waits until nobody reads what is written any more (a pipe or socket whose reading end has
  // closed): true then; false once `stop` is requested first. A sink that cannot tell waits for
  // the stop.
  virtual bool wait_reader_gone(std::stop_token stop);
};

// Reads from a file descriptor (standard input), retrying interrupted reads. A read waits in
// poll() beside a pipe of its own, so that interrupt() can end it.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd);
  ~FdSource() override;
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;
  base::Result<std::size_t> read(char* into, std::size_t n) override;
  void interrupt() override;

 private:
  int fd_;
  int wake_[2] = {-1, -1};  // both -1 when the pipe could not be made: reads then just block
};

// Writes to a file descriptor (standard output); nothing is buffered, so flush has no work.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  base::Status write(std::string_view bytes) override;
  base::Status flush() override { return {}; }
  bool wait_reader_gone(std::stop_token stop) override;

 private:
  int fd_;
};

// An 8192-byte buffer over a source. Bytes buffered but not consumed belong to the next message.
class BufferedReader {
 public:
  static constexpr std::size_t kCapacity = 8192;
  explicit BufferedReader(ByteSource& source) : source_(source), buf_(kCapacity) {}

  std::size_t buffered() const { return end_ - pos_; }
  std::string_view peek() const { return {buf_.data() + pos_, end_ - pos_}; }
  void consume(std::size_t n) { pos_ += n; }
  // Refills an empty buffer: false at the end of input.
  base::Result<bool> fill();
  // Reads more bytes after those buffered (moving them to the front first): false at the end of
  // input or when the buffer is full.
  base::Result<bool> fill_more();
  // Puts bytes consumed from this reader back in front of those buffered, to be read again: a
  // body whose Content-Length ran into the next message gives that message back. The buffer
  // grows to hold them, and is back to its size once they are read.
  void unread(std::string_view bytes);

 private:
  ByteSource& source_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// One message (perhaps one passed over as oversize or read with a framing fault), or nothing at
// the end of input between messages, or the fatal error text. Faults after which the next
// message can still be found are answered and reading goes on:
// - a line or body that is not UTF-8, and a header line that is not;
// - a header block whose Content-Length is missing or no number: the body is passed over to the
//   end of its JSON text (or of its line when it is no object or array), and stops early where a
//   line starts a header block;
// - a Content-Length that ends inside the body's JSON text (when the rest of it is already
//   buffered), or that runs past it into the next message: into a header block, seen at once,
//   or into a line message, seen when the count ends inside a JSON text begun after the body's.
//   Whatever else follows the JSON text inside the count (a second message whole, a NUL, the
//   first letters of a header name that nothing past the count has come to finish) is the
//   body's, one message that fails to parse. A Content-Length past the body whose next
//   message has not come yet cannot be told from a body still arriving, and waits for it.
// The end of input inside a header block or a counted body ends the session.
base::Result<std::optional<IncomingMessage>> mcp_read_message(BufferedReader& reader);

// The reply text in its framing: "Content-Length: <n>\r\n\r\n<body>" or "<body>\n".
std::string mcp_frame_reply(std::string_view body, MessageFraming framing);

// Writes and flushes one framed reply; errors are "stdout write error: ..." and
// "stdout flush error: ...".
base::Status mcp_stdio_write_message(ByteSink& out, std::string_view body, MessageFraming framing);

// The id of a request refused for its text (bytes that are not UTF-8, or a string escape of half
// a surrogate pair, as a client that cut a string inside a pair writes it): the outermost
// object's "id" member where it is a number or a string, read with those faults in place of
// U+FFFD; none otherwise. The refusal still answers the request, but a client that matches answers
// by their id then hears it.
base::json::Json mcp_message_id_despite_text_fault(std::string_view text);

}  // namespace pelnor::mcp
