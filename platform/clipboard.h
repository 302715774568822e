#pragma once
// The desktop clipboard's text. Headless: an in-memory clipboard whose failures tests can script
// with the same surface as a helper process would give (could not start, non-zero exit, bytes that
// are not UTF-8). No process is ever started.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"

namespace pelnor::platform {

struct ClipboardError {
  enum class Kind { StartFailed, ExitStatus };
  Kind kind = Kind::StartFailed;
  std::string system_text;   // StartFailed: the system's error text
  std::int32_t exit_code = 0;  // ExitStatus
};

// "exit code: N", in hexadecimal with "0x" when bit 31 is set.
std::string describe_exit_code(std::int32_t code);

class ClipboardProvider {
 public:
  virtual ~ClipboardProvider() = default;
  // The clipboard's raw bytes as the desktop hands them over (not yet checked as UTF-8).
  virtual std::expected<std::string, ClipboardError> read_bytes() = 0;
  virtual std::expected<void, ClipboardError> write_text(std::string_view text) = 0;
};

class MemoryClipboard final : public ClipboardProvider {
 public:
  std::expected<std::string, ClipboardError> read_bytes() override;
  std::expected<void, ClipboardError> write_text(std::string_view text) override;

  // Scripting: the next reads or writes fail (until cleared); raw bytes put on the clipboard as they
  // are, e.g. invalid UTF-8, or a text with trailing line breaks as a desktop would give it.
  void fail_reads(ClipboardError error);
  void fail_writes(ClipboardError error);
  void clear_faults();
  void set_raw(std::string bytes);
  std::string raw() const;

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
  std::optional<ClipboardError> read_fault_;
  std::optional<ClipboardError> write_fault_;
};

// The process-wide clipboard (a MemoryClipboard unless replaced).
std::shared_ptr<ClipboardProvider> clipboard();
void set_clipboard(std::shared_ptr<ClipboardProvider> provider);

}  // namespace pelnor::platform
