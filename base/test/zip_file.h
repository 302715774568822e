#pragma once
// An archive in a file opened by its path, for tests and benchmarks: the file opened as the Hub
// opens a deck (a FIFO or device refused before anything waits on it) and the archive read over
// it as a source.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/result.h"
#include "base/zip.h"

namespace base::test {

// Errors: "cannot open <path>: <why>" ("No such file", "not a regular file", the system's text),
// then those of ZipArchive::open_source.
inline Result<ZipArchive> open_zip_file(const std::filesystem::path& path, const ZipLimits& limits = {}) {
  auto opened = open_regular_file(path);
  if (!opened) {
    const int err = opened.error();
    const std::string why = err == ENOENT             ? std::string("No such file")
                            : err == kNotARegularFile ? std::string("not a regular file")
                            : err == EINVAL           ? std::string("the path contains a NUL character")
                                                      : errno_text(err);
    return fail(fmt::format("cannot open {}: {}", path.string(), why));
  }
  auto source = ZipSource::of_file(opened->release());
  if (!source) return fail(fmt::format("cannot open {}: {}", path.string(), errno_text(source.error())));
  return ZipArchive::open_source(std::move(*source), limits);
}

// The archive `zip` (a plain one, its end record last and without a comment) with the records of
// its central directory in another order, shuffled by `seed`, as some writers leave a directory
// that is not in the order of the entries' data.
inline std::string zip_with_directory_shuffled(std::string zip, unsigned seed) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  const std::size_t end = zip.size() - 22;
  const std::size_t from = u16(end + 16) | u16(end + 18) << 16;
  std::vector<std::string> records;
  for (std::size_t at = from; at < end;) {
    const std::size_t size = 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    records.push_back(zip.substr(at, size));
    at += size;
  }
  std::shuffle(records.begin(), records.end(), std::mt19937(seed));
  std::size_t at = from;
  for (const std::string& record : records) {
    zip.replace(at, record.size(), record);
    at += record.size();
  }
  return zip;
}

}  // namespace base::test
