/*
 * Converts bytes to and from base64, base64url and hex, and inflates zlib data up to a size limit.
 * Both base64 alphabets share one encoder and one strict decoder; they differ only in the alphabet
 * or lookup table passed in and in how padding is treated. Malformed input comes back as an empty
 * optional, or as a failure with a message from the functions that return Result.
 */
#include "base/encode.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace base {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs three bytes into 24 bits and cuts them into four 6-bit indexes; a tail of one or two bytes
// is filled with zero bits. For example, "M" (0x4D) gives indexes 19 and 16, hence "TQ==" with
// padding and "TQ" without.
std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The step through unsigned char keeps bytes from 0x80 up from being sign-extended and spilling
  // ones over their neighbours in v.
  auto byte = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out.push_back(alphabet[v >> 18 & 63]);
    out.push_back(alphabet[v >> 12 & 63]);
    out.push_back(alphabet[v >> 6 & 63]);
    out.push_back(alphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const uint32_t v = byte(i) << 16;
    out.push_back(alphabet[v >> 18 & 63]);
    out.push_back(alphabet[v >> 12 & 63]);
    if (pad) out.append("==");
  } else if (rest == 2) {
    const uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
    out.push_back(alphabet[v >> 18 & 63]);
    out.push_back(alphabet[v >> 12 & 63]);
    out.push_back(alphabet[v >> 6 & 63]);
    if (pad) out.push_back('=');
  }
  return out;
}

using Table = std::array<int8_t, 256>;

// Maps a character to its 6-bit value, with -1 for anything outside the alphabet, "=" included, so
// the decoder needs one lookup to reject it.
constexpr Table make_table(const char* alphabet) {
  Table t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}

constexpr Table kStdTable = make_table(kStd);
constexpr Table kUrlTable = make_table(kUrl);

// Decodes unpadded text (length mod 4 is 0, 2 or 3).
std::optional<std::string> decode_unpadded(std::string_view text, const Table& table) {
  // A single symbol left over carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // acc may shift its oldest bits out, since only the low bits not yet written matter. For "TQ",
    // 19 then 16 give 12 bits, 0x4D0: the top 8 become 0x4D and the 4 left over are zero. "TR"
    // would leave a 1 there and is refused.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits must be zero for the encoding to be canonical.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// Removes at most two "=" and clears ok when padded text is not a multiple of four long, as in
// "TQ=". A third "=" stays in the text and fails the table lookup later.
std::string_view strip_padding(std::string_view text, bool& ok) {
  ok = true;
  std::size_t pads = 0;
  while (pads < text.size() && pads < 2 && text[text.size() - 1 - pads] == '=') ++pads;
  if (pads == 0) return text;
  if (text.size() % 4 != 0) ok = false;
  return text.substr(0, text.size() - pads);
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStd, true); }
std::string base64url_encode(std::string_view bytes, bool pad) { return encode(bytes, kUrl, pad); }

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  bool ok;
  const auto body = strip_padding(text, ok);
  if (!ok) return std::nullopt;
  return decode_unpadded(body, kStdTable);
}

// Padding is optional here: both "TQ" and "TQ==" decode to "M".
std::optional<std::string> base64url_decode(std::string_view text) {
  bool ok;
  const auto body = strip_padding(text, ok);
  if (!ok) return std::nullopt;
  return decode_unpadded(body, kUrlTable);
}

// Accepts what base64_decode() accepts, but names the first problem found and its offset.
// Characters and padding are checked before the overall length, so a stray character is reported
// even when the length is wrong too.
Result<std::string> base64_decode_explained(std::string_view text) {
  auto value = [](unsigned char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  const std::size_t n = text.size();
  std::size_t pad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      // Padding: one or two "=" closing the last group of four, after at least two symbols.
      if (pad == 0 && (n % 4 != 0 || i + 2 < n || i % 4 < 2)) return fail(fmt::format("invalid padding at offset {}", i));
      ++pad;
      continue;
    }
    if (value(c) < 0) return fail(fmt::format("invalid character 0x{:02x} at offset {}", c, i));
    // A symbol after "=" puts the blame on the padding just before it: "TQ=A" reports offset 2.
    if (pad != 0) return fail(fmt::format("invalid padding at offset {}", i - 1));
  }
  if (n % 4 != 0) return fail(fmt::format("invalid length {}, not a multiple of 4", n));
  if (pad != 0) {
    // With one "=" the last symbol has 2 unused bits, with two it has 4. In "TR==" last is 1, and
    // "R" (17) masked with 0xF leaves 1, so offset 1 is reported.
    const std::size_t last = n - pad - 1;
    const int mask = pad == 1 ? 0x3 : 0xF;
    if ((value(static_cast<unsigned char>(text[last])) & mask) != 0)
      return fail(fmt::format("non-zero unused bits at offset {}", last));
  }
  auto decoded = base64_decode(text);
  if (!decoded) return fail("invalid base64");  // the checks above leave nothing for this
  return std::move(*decoded);
}

std::string hex_prefix(std::string_view bytes, std::size_t count) {
  return hex_encode(bytes.substr(0, std::min(count, bytes.size())));
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::optional<std::string> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return out;
}

Result<std::string> zlib_inflate(std::string_view compressed, std::uint64_t max_bytes) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail(zError(Z_MEM_ERROR));
  std::string out;
  char buffer[16384];
  std::size_t fed = 0;
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    if (z.avail_in == 0 && fed < compressed.size()) {
      // avail_in is an unsigned int, so input longer than UINT_MAX is fed in several steps.
      const std::size_t step = std::min<std::size_t>(compressed.size() - fed, UINT_MAX);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + fed));
      z.avail_in = static_cast<uInt>(step);
      fed += step;
    }
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    ret = inflate(&z, Z_NO_FLUSH);
    // Empty input also ends here: inflate can make no progress and returns Z_BUF_ERROR. The
    // message is copied before inflateEnd() releases the stream, which must happen on each way
    // out.
    if (ret != Z_OK && ret != Z_STREAM_END) {
      // Z_BUF_ERROR with no input left: the stream ended early.
      std::string why = z.msg != nullptr     ? z.msg
                        : ret == Z_BUF_ERROR ? "unexpected end of stream"
                                             : zError(ret);
      inflateEnd(&z);
      return fail(std::move(why));
    }
    out.append(buffer, sizeof buffer - z.avail_out);
    // Checked after each buffer, so out exceeds the limit by at most 16384 bytes before the call
    // fails; output of exactly max_bytes passes.
    if (out.size() > max_bytes) {
      inflateEnd(&z);
      return fail(fmt::format("more than {} bytes", max_bytes));
    }
  }
  inflateEnd(&z);
  return out;
}

}  // namespace base
