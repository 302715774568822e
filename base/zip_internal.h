#pragma once
// What the files of the ZIP module share behind base/zip.h: an opened archive's state, the
// library's error texts, the little-endian fields of the format and the notes of checked places.
#include <libdeflate.h>
#include <zip.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/zip.h"

namespace base::zip_detail {

struct ArchiveState {
  zip_t* archive = nullptr;
  ZipLimits limits;
  std::uint64_t size = 0;      // the archive's bytes
  std::uint64_t budget = 0;    // what every read together may inflate
  std::uint64_t inflated = 0;
  bool sizes_lie = false;      // an entry's declared size proved wrong: no more one-call reads
  std::vector<std::uint8_t> scratch;  // one read's inflate block, or an entry's deflated bytes
  libdeflate_decompressor* whole = nullptr;  // inflates entries of known size in one call
  std::shared_ptr<const ZipSource> source;   // for an archive opened over one
  // Where each entry's packed bytes begin, as the walk of the central directory found them;
  // empty when the walk could not follow the directory.
  std::vector<std::uint64_t> data_offsets;

  ~ArchiveState() {
    if (archive) zip_discard(archive);
    if (whole) libdeflate_free_decompressor(whole);
  }
};

// A file as it was when a source was made of it: a note made of it holds while these hold.
struct SourceIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const SourceIdentity&) const = default;
  static std::optional<SourceIdentity> of(const ZipSource& source) {
    if (!source.from_file_) return std::nullopt;
    return SourceIdentity{source.device_, source.inode_, source.size_, source.mtime_ns_};
  }
};

inline std::string code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

inline std::string error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Reads `n` bytes at `offset` of the archive; false past its end or on a failed read.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t n, std::string& out)>;

inline std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16; }
inline std::uint64_t le64(std::string_view b, std::size_t at) { return le32(b, at) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32; }

inline std::int64_t mtime_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// The archive read-only over a library source of its bytes, whose making failed into `error`
// when null; the archive owns the source, which is freed when the open fails.
Result<zip_t*> archive_over(zip_source_t* from, zip_error_t& error);

// Where the archive in a file of `size` bytes read through `read` ends (see zip_archive_end);
// none for a file that holds more than one archive. When the walk that found the end read the
// local header of every entry of that archive's directory, and each names its entry as the
// directory does, `data_offsets` gets where each entry's packed bytes begin.
std::optional<std::uint64_t> archive_end(std::uint64_t size, const ByteReader& read,
                                         std::vector<std::uint64_t>* data_offsets = nullptr);

// What every open ends with: the archive's state, its budget for an archive of `size` bytes, and
// the checks of its entry count, of its names and of its local headers (read through `read`, the
// archive ending at `end`; `walked`, where the entries' packed bytes begin, when archive_end's
// walk found them, is taken for that check when it has every entry). The state discards the
// archive if a check fails.
Result<std::unique_ptr<ArchiveState>> opened_state(zip_t* archive, const ZipLimits& limits, std::uint64_t size,
                                                   std::uint64_t end, const ByteReader& read,
                                                   const std::vector<std::uint64_t>* walked = nullptr);

// What a check of an entry's packed bytes found: their CRC, for the entry at this offset with
// this packed size and directory CRC.
struct CheckedEntry {
  std::uint64_t packed_size = 0;
  std::uint32_t crc = 0;
  std::uint32_t packed_crc = 0;
};

// The checked entries of the files seen last, newest first.
class CheckedPlaces {
 public:
  void note(const SourceIdentity& file, std::uint64_t offset, const CheckedEntry& entry) {
    std::lock_guard held(mutex_);
    of(file)[offset] = entry;
  }
  void note_all(const SourceIdentity& file, const std::vector<std::pair<std::uint64_t, CheckedEntry>>& entries) {
    std::lock_guard held(mutex_);
    auto& map = of(file);
    for (const auto& [offset, entry] : entries) map[offset] = entry;
  }
  std::optional<std::uint32_t> find(const SourceIdentity& file, std::uint64_t offset, std::uint64_t packed_size,
                                    std::uint32_t crc) {
    std::lock_guard held(mutex_);
    for (const auto& [id, entries] : files_) {
      if (!(id == file)) continue;
      const auto at = entries.find(offset);
      if (at == entries.end() || at->second.packed_size != packed_size || at->second.crc != crc) return std::nullopt;
      return at->second.packed_crc;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kFiles = 16;
  std::unordered_map<std::uint64_t, CheckedEntry>& of(const SourceIdentity& file) {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->first == file) {
        files_.splice(files_.begin(), files_, it);
        return files_.front().second;
      }
    }
    // Another state of the same file is gone for good.
    std::erase_if(files_, [&](const auto& f) { return f.first.device == file.device && f.first.inode == file.inode; });
    files_.emplace_front(file, std::unordered_map<std::uint64_t, CheckedEntry>{});
    if (files_.size() > kFiles) files_.pop_back();
    return files_.front().second;
  }
  std::mutex mutex_;
  std::list<std::pair<SourceIdentity, std::unordered_map<std::uint64_t, CheckedEntry>>> files_;
};

CheckedPlaces& checked_places();

// Notes a whole check of a deflated place's packed bytes (their CRC) for zip_checked_crc.
void note_checked(const ZipEntryPlace& place, std::uint32_t packed_crc);

}  // namespace base::zip_detail
