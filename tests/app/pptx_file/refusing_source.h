// A deck source whose reads of one span of its bytes fail with an errno, as a file on a disk
// that gives read errors, or on a share whose server refuses reads through a descriptor other
// than the one its lock holds.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/zip.h"

namespace pelnor::pptx_fixture {

// Reads that touch [from, to) fail with `failing` (an errno, 0: they pass), counted.
struct RefusingSource {
  std::shared_ptr<const std::string> bytes;
  std::uint64_t from = 0, to = 0;
  std::shared_ptr<std::atomic<int>> failing = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

  // The span of one part's packed bytes.
  RefusingSource(std::string deck, std::string_view part) : bytes(std::make_shared<const std::string>(std::move(deck))) {
    auto zip = base::ZipArchive::open_source(base::ZipSource::of_bytes(bytes));
    const auto place = zip->place(*zip->find(part));
    from = place->offset;
    to = place->offset + place->packed_size;
  }
  // The last `tail` bytes: the archive's directory and its end record.
  static RefusingSource at_end(std::string deck, std::uint64_t tail) {
    RefusingSource source(std::move(deck));
    source.from = source.bytes->size() - std::min<std::uint64_t>(tail, source.bytes->size());
    source.to = source.bytes->size();
    return source;
  }
  std::shared_ptr<const base::ZipSource> source() const {
    return base::ZipSource::of_reads(bytes->size(), [*this](std::uint64_t offset, std::size_t n, char* out) {
      if (offset < to && offset + n > from) {
        ++*reads;
        if (*failing) return failing->load();
      }
      std::copy_n(bytes->data() + offset, n, out);
      return 0;
    });
  }

 private:
  explicit RefusingSource(std::string deck) : bytes(std::make_shared<const std::string>(std::move(deck))) {}
};

}  // namespace pelnor::pptx_fixture
