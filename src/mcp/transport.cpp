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
    // A header line that is not UTF-8 spoils its message, not the framing: the block and its
    // body are read as announced and answered with a parse error.
    if (!base::is_valid_utf8(text)) {
      if (fault.empty()) fault = "Parse error: a header line is not valid UTF-8";
      continue;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    if (!base::equals_ignore_ascii_case(text.substr(0, colon), kHeaderName)) continue;
    auto value = parse_content_length(text.substr(colon + 1));
    if (!value) return base::fail("invalid Content-Length: " + value.error());
    length = *value;
  }
  if (!length) return base::fail("Content-Length framing missing Content-Length header");
  if (*length > kMaxMessageBytes) {
    // Passed over unread; the next message follows it.
    for (std::uint64_t left = *length; left > 0;) {
      if (reader.buffered() == 0) {
        auto more = reader.fill();
        if (!more) return base::fail("stdin body read error: " + more.error());
        if (!*more) return base::fail("stdin body read error: failed to fill whole buffer");
      }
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
  while (body.size() < announced) {
    if (reader.buffered() == 0) {
      auto more = reader.fill();
      if (!more) return base::fail("stdin body read error: " + more.error());
      if (!*more) return base::fail("stdin body read error: failed to fill whole buffer");
    }
    std::string_view chunk = reader.peek();
    std::size_t take = std::min<std::size_t>(chunk.size(), announced - body.size());
    for (std::size_t i = 0; i < take; ++i) {
      // Past the end of the JSON text only blanks may fill the announced length: anything else
      // is the next message, which the length ran into.
      if (extent.closed() && !is_separator(chunk[i])) {
        take = i;
        break;
      }
      extent.feed(chunk[i]);
    }
    body.append(chunk.substr(0, take));
    reader.consume(take);
    if (body.size() < announced && reader.buffered() > 0) {
      if (fault.empty()) {
        fault = "Parse error: the Content-Length (" + std::to_string(announced) +
                ") runs past the message, whose JSON text ends at byte " + std::to_string(body.size());
      }
      return IncomingMessage{std::move(body), MessageFraming::header, false, std::move(fault)};
    }
  }
  if (extent.trackable() && !extent.closed()) {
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

base::Result<std::optional<IncomingMessage>> read_line_message(BufferedReader& reader) {
  for (;;) {
    bool oversize = false;
    auto line = read_line(reader, &oversize);
    if (!line) return base::fail("stdin read error: " + line.error());
    if (oversize) return IncomingMessage{std::string(), MessageFraming::line, true, {}};
    if (!*line) return std::nullopt;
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
  return fill_more();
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
  while (reader.buffered() < kHeaderName.size() && starts_like_header(reader.peek())) {
    auto more = reader.fill_more();
    if (!more) return base::fail("stdin read error: " + more.error());
    if (!*more) break;
  }
  const std::string_view head = reader.peek();
  if (head.size() >= kHeaderName.size() && base::equals_ignore_ascii_case(head.substr(0, 14), kHeaderName)) {
    return read_header_message(reader);
  }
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
