/*
 * Finds entries of a zip package by walking its central directory, without unpacking anything.
 * walk_directory does the reading and hands each header and name to a callback, so the counting
 * and the span listing differ only in what that callback does. The overloads for bytes in memory
 * wrap them in a ReadAt and take the same path. Counting needs names alone; the span listing also
 * reads the local header of each entry it picks. A failure anywhere on the way drops what was
 * gathered, so callers never see a partial result.
 */
#include "slides/pptx_slide_count.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/text.h"

namespace pelnor::slides {

namespace {

constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kMaxCommentSize = 65'535;
constexpr std::size_t kHeaderSize = 46;
// The largest directory read: a package's, of tens of thousands of entries, takes a few MB.
constexpr std::uint64_t kMaxDirectoryBytes = 64 << 20;

// Zip fields are little-endian: bytes 0x34 0x12 read as 0x1234. The cast through uint8_t keeps a
// byte above 0x7F from sign-extending. There is no bounds check, so callers first make sure that
// at + 1 lies inside `s`.
std::uint32_t u16_at(std::string_view s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8);
}
std::uint32_t u32_at(std::string_view s, std::size_t at) { return u16_at(s, at) | (u16_at(s, at + 2) << 16); }

bool is_slide_part(std::string_view name) {
  constexpr std::string_view prefix = "ppt/slides/slide";
  constexpr std::string_view suffix = ".xml";
  // The <= asks for at least one digit: "ppt/slides/slide.xml" is exactly 16 + 4 characters and is
  // refused here, since all_of below would accept an empty run.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Calls `entry` with each central directory header (its fixed fields, then its name) in order.
// False when the directory cannot be walked.
bool walk_directory(std::uint64_t size, const ReadAt& read_at,
                    const std::function<void(std::string_view header, std::string_view name)>& entry) {
  if (size < kEndRecordSize) return false;
  const std::uint64_t highest = size - kEndRecordSize;
  // A comment may follow the end record, so the record can start anywhere in this range. For
  // 100,000 bytes, highest is 99,978 and lowest 34,443, which makes a tail of 65,557 bytes.
  const std::uint64_t lowest = highest > kMaxCommentSize ? highest - kMaxCommentSize : 0;
  const auto tail = read_at(lowest, static_cast<std::size_t>(size - lowest));
  if (!tail) return false;
  std::optional<std::uint64_t> end_at;  // offset within `tail`
  // Goes backwards, so the match nearest the end of the file wins. The test comes before the
  // decrement, which lets offset 0 be tried without wrapping. The first offset tried leaves 22
  // bytes after it, so the fields read below are inside the tail.
  for (std::uint64_t o = highest - lowest + 1; o-- > 0;) {
    if (tail->compare(o, 4, "PK\x05\x06", 4) == 0) {
      end_at = o;
      break;
    }
  }
  if (!end_at) return false;
  const std::uint32_t entries = u16_at(*tail, *end_at + 10);
  const std::uint64_t first = u32_at(*tail, *end_at + 16);
  // The directory lies between its first header and the end record: read in one read.
  const std::uint64_t end = lowest + *end_at;
  // The order matters: once first <= end is known, the unsigned subtraction cannot wrap.
  if (first > end || end - first > kMaxDirectoryBytes) return false;
  const auto length = static_cast<std::size_t>(end - first);
  // A directory that starts inside the tail is already in memory. An empty `read` therefore means
  // either not needed or failed, and the next line tells them apart by `first`.
  const std::optional<std::string> read = first >= lowest ? std::nullopt : read_at(first, length);
  if (first < lowest && !read) return false;
  const std::string_view directory =
      read ? std::string_view(*read) : std::string_view(*tail).substr(static_cast<std::size_t>(first - lowest), length);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    // `at` is within the directory here, because a header that leads past the end stops the walk
    // while entries remain; the subtraction cannot wrap.
    if (directory.size() - at < kHeaderSize) return false;
    const std::string_view header = directory.substr(at, kHeaderSize);
    if (header.compare(0, 4, "PK\x01\x02", 4) != 0) return false;
    const std::uint32_t name_length = u16_at(header, 28);
    const std::uint32_t extra_length = u16_at(header, 30);
    const std::uint32_t comment_length = u16_at(header, 32);
    if (directory.size() - at - kHeaderSize < name_length) return false;
    entry(header, directory.substr(at + kHeaderSize, name_length));
    const std::size_t next = at + kHeaderSize + name_length + extra_length + comment_length;
    // Only a step to a further header has to land inside the directory; after the last entry `at`
    // is not used again.
    if (next > directory.size() && i + 1 < entries) return false;
    at = next;
  }
  return true;
}

ReadAt read_in(std::string_view bytes) {
  // Captures the view, not the bytes, so they must outlive the reader. Comparing the remainder
  // with `count` avoids an overflow in offset + count.
  return [bytes](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
    if (offset > bytes.size() || bytes.size() - offset < count) return std::nullopt;
    return std::string(bytes.substr(static_cast<std::size_t>(offset), count));
  };
}

}  // namespace

std::optional<std::uint64_t> pptx_slide_count(std::uint64_t size, const ReadAt& read_at) {
  std::uint64_t count = 0;
  if (!walk_directory(size, read_at, [&](std::string_view, std::string_view name) { count += is_slide_part(name); })) {
    return std::nullopt;
  }
  return count;
}

std::optional<std::uint64_t> pptx_slide_count(std::string_view bytes) { return pptx_slide_count(bytes.size(), read_in(bytes)); }

std::optional<std::vector<ByteSpan>> pptx_large_entry_data(std::string_view bytes, std::uint64_t min_packed,
                                                           std::uint64_t min_packed_other) {
  return pptx_large_entry_data(bytes.size(), read_in(bytes), min_packed, min_packed_other);
}

std::optional<std::vector<ByteSpan>> pptx_large_entry_data(std::uint64_t size, const ReadAt& read_at,
                                                           std::uint64_t min_packed, std::uint64_t min_packed_other) {
  std::vector<ByteSpan> out;
  bool readable = true;
  const auto markup = [](std::string_view name) {
    const auto ends = [&](std::string_view suffix) {
      return name.size() >= suffix.size() && base::equals_ignore_ascii_case(name.substr(name.size() - suffix.size()), suffix);
    };
    return ends(".xml") || ends(".rels");
  };
  const bool walked = walk_directory(size, read_at, [&](std::string_view header, std::string_view name) {
    const std::uint64_t packed = u32_at(header, 20);
    // The walk cannot be stopped from inside, so after a failure the remaining calls return here.
    // With limits of 1000 and 200, a 500-byte .png is taken and a 500-byte .xml is not; the
    // default second limit leaves 1000 for both.
    if (!readable || packed < (markup(name) ? min_packed : std::min(min_packed, min_packed_other))) return;
    // 0xFFFFFFFF stands for a size or offset in an extra field: such an entry is left in.
    const std::uint64_t local = u32_at(header, 42);
    if (packed == 0xffffffffu || local == 0xffffffffu || local > size || size - local < 30) return;
    const auto head = read_at(local, 30);
    if (!head || head->compare(0, 4, "PK\x03\x04", 4) != 0) {
      readable = false;
      return;
    }
    // The lengths come from the local header, as its extra field may differ from the directory's.
    // A header at 1000 with a 21-byte name and 4 extra bytes puts the data at 1055.
    const std::uint64_t data = local + 30 + u16_at(*head, 26) + u16_at(*head, 28);
    if (data > size || size - data < packed) {
      readable = false;
      return;
    }
    out.push_back({data, packed});
  });
  if (!walked || !readable) return std::nullopt;
  // Directory order need not be file order. Once sorted, comparing neighbours is enough to find
  // any overlap; spans that just touch, such as 100 to 150 and 150 onwards, pass.
  std::sort(out.begin(), out.end(), [](const ByteSpan& a, const ByteSpan& b) { return a.offset < b.offset; });
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].offset < out[i - 1].offset + out[i - 1].size) return std::nullopt;
  }
  return out;
}

}  // namespace pelnor::slides
