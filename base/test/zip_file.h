#pragma once
// An archive in a file opened by its path, for tests and benchmarks: the file opened as the Hub
// opens a deck (a FIFO or device refused before anything waits on it) and the archive read over
// it as a source.
#include <cerrno>
#include <filesystem>
#include <string>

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

}  // namespace base::test
