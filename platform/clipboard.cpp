/*
 * Keeps the process-wide clipboard provider and implements the in-memory one it starts with.
 * MemoryClipboard guards its bytes and scripted faults with its own mutex, while a separate global
 * mutex guards only which provider is installed.
 */
#include "platform/clipboard.h"

#include <fmt/format.h>

namespace pelnor::platform {

std::string describe_exit_code(std::int32_t code) {
  // The cast gives the two's complement bits: -1 prints as 0xffffffff, not as a signed hex number.
  if (code < 0) return fmt::format("exit code: 0x{:x}", static_cast<std::uint32_t>(code));
  return fmt::format("exit code: {}", code);
}

std::expected<std::string, ClipboardError> MemoryClipboard::read_bytes() {
  std::lock_guard lock(mutex_);
  // The fault is copied out, not consumed, so reads go on failing until clear_faults.
  if (read_fault_) return std::unexpected(*read_fault_);
  return bytes_;
}

std::expected<void, ClipboardError> MemoryClipboard::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Tested before the assignment, so a failed write leaves the earlier bytes in place.
  if (write_fault_) return std::unexpected(*write_fault_);
  bytes_ = std::string(text);
  return {};
}

void MemoryClipboard::fail_reads(ClipboardError error) {
  std::lock_guard lock(mutex_);
  read_fault_ = std::move(error);
}

void MemoryClipboard::fail_writes(ClipboardError error) {
  std::lock_guard lock(mutex_);
  write_fault_ = std::move(error);
}

void MemoryClipboard::clear_faults() {
  std::lock_guard lock(mutex_);
  read_fault_.reset();
  write_fault_.reset();
}

void MemoryClipboard::set_raw(std::string bytes) {
  std::lock_guard lock(mutex_);
  bytes_ = std::move(bytes);
}

std::string MemoryClipboard::raw() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

namespace {
std::mutex g_clipboard_mutex;
std::shared_ptr<ClipboardProvider>& slot() {
  static std::shared_ptr<ClipboardProvider> provider = std::make_shared<MemoryClipboard>();
  return provider;
}
}  // namespace

std::shared_ptr<ClipboardProvider> clipboard() {
  std::lock_guard lock(g_clipboard_mutex);
  // Returns a shared owner, so a caller can finish with this provider even if set_clipboard
  // replaces it meanwhile.
  return slot();
}

void set_clipboard(std::shared_ptr<ClipboardProvider> provider) {
  std::lock_guard lock(g_clipboard_mutex);
  slot() = std::move(provider);
}

}  // namespace pelnor::platform
