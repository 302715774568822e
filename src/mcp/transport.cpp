#include "mcp/transport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "base/json.h"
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
  // How many objects and arrays are open.
  std::size_t depth() const { return depth_; }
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

// Whether the buffered input starts with a header block's first 14 bytes. While what has come
// could still be their start, reading goes on for bytes that must come: those a body's count
// still owes (`owed`), or, once bytes past the count have come, the rest of the next message.
// Bytes that end where the count ends are decided at once: no header block fits in them.
base::Result<bool> header_starts_here(BufferedReader& reader, std::size_t owed = SIZE_MAX) {
  while (reader.buffered() < kHeaderName.size() && reader.buffered() != owed && starts_like_header(reader.peek())) {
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

// What a header block said: the last Content-Length (none when it was missing or no number)
// and the first fault of its lines.
struct HeaderBlock {
  std::optional<std::uint64_t> length;
  std::string fault;
};

// Takes one header line, its line ending removed, into the block.
void take_header_line(std::string_view text, HeaderBlock& block) {
  // A faulty header line spoils its message, not the framing: the block and its body are read
  // and answered with a parse error. The line is still read as bytes, so that a Content-Length
  // spoilt by a byte that is not UTF-8 is no length.
  if (block.fault.empty() && !base::is_valid_utf8(text)) block.fault = "Parse error: a header line is not valid UTF-8";
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return;
  if (!base::equals_ignore_ascii_case(text.substr(0, colon), kHeaderName)) return;
  auto value = parse_content_length(text.substr(colon + 1));
  // A later Content-Length line replaces this one; the fault stays with the message.
  if (!value && block.fault.empty()) block.fault = "Parse error: invalid Content-Length: " + value.error();
  block.length = value ? std::optional(*value) : std::nullopt;
}

// Reads the header lines up to the empty line that ends them.
base::Result<HeaderBlock> read_header_block(BufferedReader& reader) {
  HeaderBlock block;
  for (;;) {
    auto line = read_line(reader);
    if (!line) return base::fail("stdin header read error: " + line.error());
    if (!*line) return base::fail("stdin closed while reading Content-Length headers");
    std::string_view text = **line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    if (text.empty()) return block;
    take_header_line(text, block);
  }
}

// A body of no known length, passed over to where the next message can begin.
base::Result<std::optional<IncomingMessage>> pass_over_unsized_body(BufferedReader& reader, std::string fault) {
  if (fault.empty()) fault = "Parse error: Content-Length framing missing Content-Length header";
  BASE_TRY_VOID(skip_unsized_body(reader));
  return IncomingMessage{std::string(), MessageFraming::header, false, std::move(fault)};
}

// A body over the limit, passed over unread; the next message follows it.
base::Result<std::optional<IncomingMessage>> pass_over_oversize_body(BufferedReader& reader, std::uint64_t length,
                                                                     std::string fault) {
  for (std::uint64_t left = length; left > 0;) {
    BASE_TRY_VOID(fill_body_bytes(reader));
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(reader.buffered(), left));
    reader.consume(take);
    left -= take;
  }
  return IncomingMessage{std::string(), MessageFraming::header, true, std::move(fault)};
}

// A body of a known count as it is read: its bytes, where its JSON text ends and what is begun
// after it.
struct CountedBody {
  std::size_t announced = 0;
  std::string fault;
  std::string bytes;
  JsonExtent extent;
  // Where the first byte after the JSON text and its blanks lies in the body, once seen, and the
  // values begun from there.
  std::optional<std::size_t> after_text;
  ValuesAfter after;

  // `not_utf8`: the fault is that its bytes are not UTF-8.
  base::Result<std::optional<IncomingMessage>> message(bool not_utf8 = false) {
    return IncomingMessage{std::move(bytes), MessageFraming::header, false, std::move(fault), not_utf8};
  }
  // A count that runs past the JSON text into the next message.
  base::Result<std::optional<IncomingMessage>> runs_past() {
    if (fault.empty()) fault = runs_past_fault(announced, bytes.size());
    return message();
  }
};

// Reads the counted bytes; true when the count ran on past the JSON text into a header block,
// the next message, which is seen at once and left unread. Anything else past the JSON text is
// the body's until the count ends.
base::Result<bool> read_counted_bytes(BufferedReader& reader, CountedBody& body) {
  body.bytes.reserve(body.announced);
  while (body.bytes.size() < body.announced) {
    BASE_TRY_VOID(fill_body_bytes(reader));
    const std::string_view chunk = reader.peek();
    std::size_t take = std::min<std::size_t>(chunk.size(), body.announced - body.bytes.size());
    if (body.after_text) {
      body.after.feed(chunk.substr(0, take));
    } else {
      std::size_t i = body.extent.closed() ? 0 : body.extent.feed_until_closed(chunk.substr(0, take));
      if (body.extent.closed()) {
        // Past the JSON text, blanks are the body's; what follows them is looked at below.
        while (i < take && is_separator(chunk[i])) ++i;
        take = i;
      }
    }
    body.bytes.append(chunk.substr(0, take));
    reader.consume(take);
    if (!body.after_text && body.extent.closed() && body.bytes.size() < body.announced) {
      BASE_TRY_VOID(fill_body_bytes(reader));
      if (is_separator(reader.peek().front())) continue;
      body.after_text = body.bytes.size();
      if (BASE_TRY(header_starts_here(reader, body.announced - body.bytes.size()))) return true;
    }
  }
  return false;
}

// When the count ends inside a JSON text begun after the body's, it ran into a line message,
// which is given back whole: true then.
bool give_back_a_line_message(BufferedReader& reader, CountedBody& body) {
  if (!body.after_text || !body.after.ends_inside()) return false;
  reader.unread(std::string_view(body.bytes).substr(*body.after_text));
  body.bytes.resize(*body.after_text);
  return true;
}

// A count that ends inside the JSON text: the rest of the text, when it has already arrived,
// belongs to this message and not to the next one. Only buffered bytes are looked at, so that a
// body that is merely broken is answered at once.
void take_the_rest_of_a_cut_text(BufferedReader& reader, CountedBody& body) {
  if (!body.extent.open()) return;
  const std::string_view rest = reader.peek();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!body.extent.feed(rest[i])) continue;
    reader.consume(i + 1);
    if (body.fault.empty()) {
      body.fault = "Parse error: the Content-Length (" + std::to_string(body.announced) +
                   ") ends inside the message, whose JSON text runs to byte " + std::to_string(body.announced + i + 1);
    }
    return;
  }
}

base::Result<std::optional<IncomingMessage>> read_header_message(BufferedReader& reader) {
  HeaderBlock block = BASE_TRY(read_header_block(reader));
  if (!block.length) return pass_over_unsized_body(reader, std::move(block.fault));
  if (*block.length > kMaxMessageBytes) return pass_over_oversize_body(reader, *block.length, std::move(block.fault));
  CountedBody body;
  body.announced = static_cast<std::size_t>(*block.length);
  body.fault = std::move(block.fault);
  if (BASE_TRY(read_counted_bytes(reader, body))) return body.runs_past();
  if (give_back_a_line_message(reader, body)) return body.runs_past();
  take_the_rest_of_a_cut_text(reader, body);
  if (body.fault.empty() && !base::is_valid_utf8(body.bytes)) {
    body.fault = not_utf8_fault(body.bytes);
    return body.message(true);
  }
  return body.message();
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
      return IncomingMessage{std::move(**line), MessageFraming::line, false, std::move(fault), true};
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

namespace {

// The text of a JSON value with bytes that are not UTF-8, and string escapes of half a surrogate
// pair, in place of U+FFFD.
std::string with_text_faults_mended(std::string_view value) {
  const std::string lossy = base::utf8_lossy(value);
  std::string mended;
  mended.reserve(lossy.size());
  const auto hex4 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    if (at + 4 > lossy.size() || std::from_chars(lossy.data() + at, lossy.data() + at + 4, v, 16).ptr != lossy.data() + at + 4)
      return std::nullopt;
    return v;
  };
  for (std::size_t k = 0; k < lossy.size(); ++k) {
    if (lossy[k] != '\\' || k + 1 >= lossy.size()) {
      mended.push_back(lossy[k]);
      continue;
    }
    const auto unit = lossy[k + 1] == 'u' ? hex4(k + 2) : std::nullopt;
    if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {  // any other escape, as it stands
      mended.append(lossy, k, 2);
      ++k;
      continue;
    }
    const auto low =
        *unit <= 0xDBFF && k + 7 < lossy.size() && lossy[k + 6] == '\\' && lossy[k + 7] == 'u' ? hex4(k + 8) : std::nullopt;
    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {  // a whole pair
      mended.append(lossy, k, 12);
      k += 11;
      continue;
    }
    mended += "\\ufffd";
    k += 5;
  }
  return mended;
}

}  // namespace

base::json::Json mcp_message_id_despite_text_fault(std::string_view text) {
  // Fed to an extent, the outermost object's members lie at its first depth outside strings: a
  // member's name is the string a `:` follows, and its value runs to the next `,` or to the
  // object's end. Strings are stepped over whatever they hold, so that their faults do not stop
  // the walk; nothing is copied but the id's own text.
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') return nullptr;
  JsonExtent extent;
  std::size_t name = 0, name_end = 0;  // the last string at the object's own depth
  std::optional<std::size_t> id;       // where the "id" member's value begins
  for (std::size_t k = first; k < text.size() && !extent.closed(); ++k) {
    if (extent.in_string() && text[k - 1] != '\\') {
      // A string's plain bytes change nothing: on to its next quote or backslash.
      while (k < text.size() && text[k] != '"' && text[k] != '\\') ++k;
      if (k == text.size()) break;
    }
    const bool outside = extent.depth() == 1 && !extent.in_string();
    const bool was_in_string = extent.depth() == 1 && extent.in_string();
    extent.feed(text[k]);
    if (was_in_string && !extent.in_string()) name_end = k + 1;
    if (!outside) continue;
    if (text[k] == '"') {
      name = k;
    } else if (text[k] == ':' && text.substr(name, name_end - name) == "\"id\"") {
      id = k + 1;
    } else if ((text[k] == ',' || text[k] == '}') && id) {
      const auto value = base::json::parse(base::trim(with_text_faults_mended(text.substr(*id, k - *id))));
      return value && (value->is_string() || value->is_number()) ? *value : base::json::Json(nullptr);
    }
  }
  return nullptr;
}

}  // namespace pelnor::mcp
