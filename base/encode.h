#pragma once
// Byte encodings: base64 (standard and URL-safe alphabets), lower-case hexadecimal, and
// bounded inflation of zlib streams. Bytes travel as std::string / std::string_view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);
// URL-safe alphabet ("-" and "_"); padded only when asked.
std::string base64url_encode(std::string_view bytes, bool pad = false);

// Strict decoders: nothing for any character outside the alphabet (white space included),
// misplaced or wrong padding, or unused bits that are not zero.
// Standard: padding required (length a multiple of 4).
std::optional<std::string> base64_decode(std::string_view text);
// URL-safe: padding optional, but when present it must be complete.
std::optional<std::string> base64url_decode(std::string_view text);

// The standard decoder's rules, with the reason of a refusal naming the first bad position:
// "invalid character 0x21 at offset 4", "invalid padding at offset 6", "invalid length 5, not a
// multiple of 4", "non-zero unused bits at offset 2".
Result<std::string> base64_decode_explained(std::string_view text);

std::string hex_encode(std::string_view bytes);
// hex_encode of the first `count` bytes (of all of them when there are fewer).
std::string hex_prefix(std::string_view bytes, std::size_t count);
// Either letter case; nothing for an odd length or a non-hex character.
std::optional<std::string> hex_decode(std::string_view text);

// Inflates one zlib stream (RFC 1950), never holding more than `max_bytes` plus one buffer.
// Bytes after the end of the stream are ignored. Errors: zlib's message ("incorrect header
// check", ...); "unexpected end of stream"; "more than <max_bytes> bytes".
Result<std::string> zlib_inflate(std::string_view compressed, std::uint64_t max_bytes);

}  // namespace base
