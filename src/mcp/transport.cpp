#include "mcp/transport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "base/text.h"

namespace pelnor::mcp {

namespace {

constexpr std::string_view kHeaderName = "content-length";

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_blank_line(std::string_view line) {
  for (char c : line) {
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) return false;
  }
  return true;
}

bool starts_like_header(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kHeaderName.size());
  return base::equals_ignore_ascii_case(bytes.substr(0, n), kHeaderName.substr(0, n));
}

// Consumes the input up to and including the next line feed (or to its end).
base::Status skip_line(BufferedReader& reader) {
  for (;;) {
    if (reader.buffered() == 0 && !BASE_TRY(reader.fill())) return {};
    const std::string_view chunk = reader.peek();
    const std::size_t lf = chunk.find('\n');
    reader.consume(lf == std::string_view::npos ? chunk.size() : lf + 1);
    if (lf != std::string_view::npos) return {};
  }
}

// Reads up to and including the next line feed; nothing when the input ended before a byte. A
// line longer than kMaxMessageBytes fails, or, with `oversize`, is skipped whole and gives the
// empty text with the flag set.
base::Result<std::optional<std::string>> read_line(BufferedReader& reader, bool* oversize = nullptr) {
  std::string line;
  for (;;) {
    if (reader.buffered() == 0) {
      const bool more = BASE_TRY(reader.fill());
      if (!more) {
        if (line.empty()) return std::nullopt;
        return line;
      }
    }
    std::string_view chunk = reader.peek();
    const std::size_t lf = chunk.find('\n');
    const std::size_t take = lf == std::string_view::npos ? chunk.size() : lf + 1;
    if (line.size() + take > kMaxMessageBytes) {
      if (oversize == nullptr) return base::fail("line exceeds " + std::to_string(kMaxMessageBytes) + " bytes");
      line = std::string();
      BASE_TRY_VOID(skip_line(reader));
      *oversize = true;
      return line;
    }
    line.append(chunk.substr(0, take));
    reader.consume(take);
    if (lf != std::string_view::npos) return line;
  }
}

// Where an object or array ends, fed byte by byte: strings and their escapes are passed over,
// nothing else of the JSON is checked.
class JsonExtent {
 public:
  // False once the text is seen not to start with '{' or '['.
  bool trackable() const { return trackable_; }
  bool closed() const { return closed_; }
  // Inside the object or array (its strings included).
  bool open() const { return depth_ > 0; }
  bool in_string() const { return in_string_; }
  // Feeds bytes until the outermost object or array closes or the text is seen untrackable:
  // how many it took (all of them when neither happens). Runs of string bytes are passed over
  // at once.
  std::size_t feed_until_closed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && trackable_ && !closed_) {
      if (in_string_ && !escape_) {
        while (i < bytes.size() && bytes[i] != '"' && bytes[i] != '\\') ++i;
        if (i == bytes.size()) return i;
      }
      feed(bytes[i++]);
    }
    return i;
  }
  // Feeds one byte; true when it closes the outermost object or array.
  bool feed(char c) {
    if (!trackable_ || closed_) return false;
    if (in_string_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      return false;
    }
    if (depth_ == 0) {
      if (is_separator(c)) return false;
      if (c != '{' && c != '[') {
        trackable_ = false;
        return false;
      }
    }
    if (c == '"') {
      in_string_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if ((c == '}' || c == ']') && --depth_ == 0) {
      closed_ = true;
    }
    return closed_;
  }

 private:
  std::size_t depth_ = 0;
  bool in_string_ = false, escape_ = false, trackable_ = true, closed_ = false;
};

std::string not_utf8_fault(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const base::DecodedScalar d = base::decode_utf8_at(text, at);
    if (!d.valid) break;
    at += d.length;
  }
  return "Parse error: invalid UTF-8 at offset " + std::to_string(at);
}

// The value of a Content-Length header: an unsigned decimal, optionally with "+".
base::Result<std::uint64_t> parse_content_length(std::string_view value) {
  value = base::trim(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return base::fail("cannot parse integer from empty string");
  for (char c : value) {
    if (c < '0' || c > '9') return base::fail("invalid digit found in string");
  }
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec == std::errc::result_out_of_range) return base::fail("number too large to fit in target type");
  if (ec != std::errc() || end != value.data() + value.size()) return base::fail("invalid digit found in string");
  return n;
}

// Whether the buffered input starts with a header block's first 14 bytes, reading on while what
// has come could still be their start.
base::Result<bool> header_starts_here(BufferedReader& reader) {
  while (reader.buffered() < kHeaderName.size() && starts_like_header(reader.peek())) {
    if (!BASE_TRY(reader.fill_more())) break;
  }
  const std::string_view head = reader.peek();
  return head.size() >= kHeaderName.size() &&
         base::equals_ignore_ascii_case(head.substr(0, kHeaderName.size()), kHeaderName);
}

// The JSON values begun in the bytes after a message's JSON text, fed as they come: whether the
// bytes end inside one of them. Other bytes between the values are passed over.
class ValuesAfter {
 public:
  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (value_.closed() || !value_.trackable()) value_ = JsonExtent();
      bytes.remove_prefix(value_.feed_until_closed(bytes));
    }
  }
  bool ends_inside() const { return value_.open(); }

 private:
  JsonExtent value_;
};

// Passes over a body whose length is unknown: to the end of its JSON text, or of its first line
// when it starts with no '{' or '['. A line that starts a header block outside the text's
// strings is the next message, which the body (cut short) ends before. The body is not kept.
base::Status skip_unsized_body(BufferedReader& reader) {
  JsonExtent extent;
  bool line_start = true;
  for (;;) {
    if (reader.buffered() == 0 && !BASE_TRY(reader.fill())) return {};
    if (line_start && !extent.in_string() && BASE_TRY(header_starts_here(reader))) return {};
    const std::string_view chunk = reader.peek();
    std::size_t i = 0;
    while (i < chunk.size()) {
      const char c = chunk[i++];
      line_start = c == '\n';
      extent.feed(c);
      if (extent.closed() || (!extent.trackable() && line_start)) {
        reader.consume(i);
        return {};
      }
      if (line_start) break;
    }
    reader.consume(i);
  }
}

base::Status fill_body_bytes(BufferedReader& reader) {
  if (reader.buffered() > 0) return {};
  auto more = reader.fill();
  if (!more) return base::fail("stdin body read error: " + more.error());
  if (!*more) return base::fail("stdin body read error: failed to fill whole buffer");
  return {};
}

std::string runs_past_fault(std::size_t announced, std::size_t text_end) {
  return "Parse error: the Content-Length (" + std::to_string(announced) +
         ") runs past the message, whose JSON text ends at byte " + std::to_string(text_end);
}

base::Result<std::optional<IncomingMessage>> read_header_message(BufferedReader& reader) {
  std::optional<std::uint64_t> length;
  std::string fault;
  for (;;) {
    auto line = read_line(reader);
    if (!line) return base::fail("stdin header read error: " + line.error());
    if (!*line) return base::fail("stdin closed while reading Content-Length headers");
    std::string_view text = **line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    if (text.empty()) break;
    // A faulty header line spoils its message, not the framing: the block and its body are
    // read and answered with a parse error. The line is still read as bytes, so that a
    // Content-Length spoilt by a byte that is not UTF-8 is no length.
    if (fault.empty() && !base::is_valid_utf8(text)) fault = "Parse error: a header line is not valid UTF-8";
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    if (!base::equals_ignore_ascii_case(text.substr(0, colon), kHeaderName)) continue;
    auto value = parse_content_length(text.substr(colon + 1));
    // A later Content-Length line replaces this one; the fault stays with the message.
    if (!value && fault.empty()) fault = "Parse error: invalid Content-Length: " + value.error();
    length = value ? std::optional(*value) : std::nullopt;
  }
  if (!length) {
    if (fault.empty()) fault = "Parse error: Content-Length framing missing Content-Length header";
    BASE_TRY_VOID(skip_unsized_body(reader));
    return IncomingMessage{std::string(), MessageFraming::header, false, std::move(fault)};
  }
  if (*length > kMaxMessageBytes) {
    // Passed over unread; the next message follows it.
    for (std::uint64_t left = *length; left > 0;) {
      BASE_TRY_VOID(fill_body_bytes(reader));
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(reader.buffered(), left));
      reader.consume(take);
      left -= take;
    }
    return IncomingMessage{std::string(), MessageFraming::header, true, std::move(fault)};
  }
  const auto announced = static_cast<std::size_t>(*length);
  std::string body;
  body.reserve(announced);
  JsonExtent extent;
  // Where the first byte after the JSON text and its blanks lies in the body, once seen, and the
  // values begun from there.
  std::optional<std::size_t> after_text;
  ValuesAfter after;
  while (body.size() < announced) {
    BASE_TRY_VOID(fill_body_bytes(reader));
    const std::string_view chunk = reader.peek();
    std::size_t take = std::min<std::size_t>(chunk.size(), announced - body.size());
    if (after_text) {
      after.feed(chunk.substr(0, take));
    } else {
      std::size_t i = extent.closed() ? 0 : extent.feed_until_closed(chunk.substr(0, take));
      if (extent.closed()) {
        // Past the JSON text, blanks are the body's; what follows them is looked at below.
        while (i < take && is_separator(chunk[i])) ++i;
        take = i;
      }
    }
    body.append(chunk.substr(0, take));
    reader.consume(take);
    if (!after_text && extent.closed() && body.size() < announced) {
      BASE_TRY_VOID(fill_body_bytes(reader));
      if (is_separator(reader.peek().front())) continue;
      // The length runs on past the JSON text. Into a header block: the next message, seen at
      // once. Anything else is the body's until the count ends.
      after_text = body.size();
      if (BASE_TRY(header_starts_here(reader))) {
        if (fault.empty()) fault = runs_past_fault(announced, body.size());
        return IncomingMessage{std::move(body), MessageFraming::header, false, std::move(fault)};
      }
    }
  }
  if (after_text && after.ends_inside()) {
    // The count ends inside a JSON text begun after the body's: it ran into a line message,
    // which is given back whole.
    reader.unread(std::string_view(body).substr(*after_text));
    body.resize(*after_text);
    if (fault.empty()) fault = runs_past_fault(announced, body.size());
    return IncomingMessage{std::move(body), MessageFraming::header, false, std::move(fault)};
  }
  if (extent.open()) {
    // A length that ends inside the JSON text: the rest of the text, when it has already
    // arrived, belongs to this message and not to the next one. Only buffered bytes are looked
    // at, so that a body that is merely broken is answered at once.
    const std::string_view rest = reader.peek();
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (!extent.feed(rest[i])) continue;
      reader.consume(i + 1);
      if (fault.empty()) {
        fault = "Parse error: the Content-Length (" + std::to_string(announced) +
                ") ends inside the message, whose JSON text runs to byte " + std::to_string(announced + i + 1);
      }
      break;
    }
  }
  if (fault.empty() && !base::is_valid_utf8(body)) fault = not_utf8_fault(body);
  return IncomingMessage{std::move(body), MessageFraming::header, false, std::move(fault)};
}

// Where a Content-Length line starts right after the JSON text of a line, or npos. A header
// block whose first line is spoilt is read as lines, and its body then runs on into the next
// block.
std::size_t header_after_text(std::string_view line) {
  // A line that ends as a JSON text does is not looked through (nearly every line).
  const std::size_t last = line.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos || line[last] == '}' || line[last] == ']') return std::string_view::npos;
  JsonExtent extent;
  const std::size_t end = extent.feed_until_closed(line);
  if (!extent.closed()) return std::string_view::npos;
  std::size_t at = end;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  const std::string_view rest = line.substr(at);
  const bool header = rest.size() > kHeaderName.size() && rest[kHeaderName.size()] == ':' &&
                      base::equals_ignore_ascii_case(rest.substr(0, kHeaderName.size()), kHeaderName);
  return header ? end : std::string_view::npos;
}

base::Result<std::optional<IncomingMessage>> read_line_message(BufferedReader& reader) {
  for (;;) {
    bool oversize = false;
    auto line = read_line(reader, &oversize);
    if (!line) return base::fail("stdin read error: " + line.error());
    if (oversize) return IncomingMessage{std::string(), MessageFraming::line, true, {}};
    if (!*line) return std::nullopt;
    if (const std::size_t next = header_after_text(**line); next != std::string_view::npos) {
      reader.unread(std::string_view(**line).substr(next));
      (*line)->resize(next);
    }
    if (!base::is_valid_utf8(**line)) {
      std::string fault = not_utf8_fault(**line);
      return IncomingMessage{std::move(**line), MessageFraming::line, false, std::move(fault)};
    }
    if (is_blank_line(**line)) continue;
    return IncomingMessage{std::move(**line), MessageFraming::line, false, {}};
  }
}

}  // namespace

base::Result<bool> BufferedReader::fill() {
  pos_ = 0;
  end_ = 0;
  if (buf_.size() > kCapacity) {
    buf_.resize(kCapacity);
    buf_.shrink_to_fit();
  }
  return fill_more();
}

void BufferedReader::unread(std::string_view bytes) {
  if (bytes.size() <= pos_) {
    pos_ -= bytes.size();
    std::memcpy(buf_.data() + pos_, bytes.data(), bytes.size());
    return;
  }
  std::vector<char> grown;
  grown.reserve(std::max(kCapacity, bytes.size() + buffered()));
  grown.insert(grown.end(), bytes.begin(), bytes.end());
  grown.insert(grown.end(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_), buf_.begin() + static_cast<std::ptrdiff_t>(end_));
  end_ = grown.size();
  pos_ = 0;
  grown.resize(std::max(kCapacity, end_));
  buf_ = std::move(grown);
}

base::Result<bool> BufferedReader::fill_more() {
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) return false;
  const std::size_t got = BASE_TRY(source_.read(buf_.data() + end_, buf_.size() - end_));
  end_ += got;
  return got > 0;
}

base::Result<std::optional<IncomingMessage>> mcp_read_message(BufferedReader& reader) {
  // Separators between messages.
  for (;;) {
    if (reader.buffered() == 0) {
      auto more = reader.fill();
      if (!more) return base::fail("stdin read error: " + more.error());
      if (!*more) return std::nullopt;
    }
    if (!is_separator(reader.peek().front())) break;
    reader.consume(1);
  }
  // A header block is recognised by its first 14 bytes. When fewer have arrived and they could
  // still be the start of "Content-Length", wait for more rather than take the block for a line
  // (no JSON text starts with a letter of that name).
  auto header = header_starts_here(reader);
  if (!header) return base::fail("stdin read error: " + header.error());
  if (*header) return read_header_message(reader);
  return read_line_message(reader);
}

std::string mcp_frame_reply(std::string_view body, MessageFraming framing) {
  std::string out;
  if (framing == MessageFraming::header) {
    out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
  } else {
    out.reserve(body.size() + 1);
    out.append(body);
    out.push_back('\n');
  }
  return out;
}

base::Status mcp_stdio_write_message(ByteSink& out, std::string_view body, MessageFraming framing) {
  if (auto w = out.write(mcp_frame_reply(body, framing)); !w) return base::fail("stdout write error: " + w.error());
  if (auto f = out.flush(); !f) return base::fail("stdout flush error: " + f.error());
  return {};
}

}  // namespace pelnor::mcp
