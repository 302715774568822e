#pragma once
// Secrets per (service, user): one JSON file in the app data folder, mode 0600, replaced atomically.
// Secrets are never logged. A missing entry is its own error kind. Tests script the faults a system
// keyring shows: unavailable, read errors, writes failing once or always, and a hang.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/result.h"

namespace pelnor::platform {

// The secrets file in the app data folder.
inline constexpr std::string_view kCredentialsFileName = "credentials.json";

// The longest secret the store takes, in bytes (a desktop credential blob's limit).
inline constexpr std::size_t kCredentialMaxBytes = 2560;

struct CredentialError {
  enum class Kind { NoEntry, Unavailable, ReadFailed, WriteFailed, TooLong, Malformed };
  Kind kind = Kind::NoEntry;
  std::string message;
};

template <class T>
using CredentialResult = std::expected<T, CredentialError>;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual CredentialResult<std::string> get(std::string_view service, std::string_view user) = 0;
  virtual CredentialResult<void> set(std::string_view service, std::string_view user, std::string_view secret) = 0;
  // Removing a missing entry is NoEntry.
  virtual CredentialResult<void> remove(std::string_view service, std::string_view user) = 0;
};

class FileCredentialStore final : public CredentialStore {
 public:
  // `path`: the secrets file, e.g. <app data>/credentials.json.
  explicit FileCredentialStore(std::filesystem::path path);
  CredentialResult<std::string> get(std::string_view service, std::string_view user) override;
  CredentialResult<void> set(std::string_view service, std::string_view user, std::string_view secret) override;
  CredentialResult<void> remove(std::string_view service, std::string_view user) override;

  // -- scripted faults --
  void set_unavailable(bool on);
  void fail_reads(bool on);
  // Writes fail `times` times (< 0: always; 0: never).
  void fail_writes(int times);
  // Every call blocks for `duration` on `clock` (or until release_hang) before doing its work.
  void hang_for(std::chrono::milliseconds duration, base::Clock& clock = base::real_clock());
  void release_hang();
  // The 2,560-byte limit is on by default.
  void set_size_limit(bool on);

  const std::filesystem::path& path() const { return path_; }

 private:
  void wait_hang(std::unique_lock<std::mutex>& lock);
  CredentialResult<std::map<std::string, std::map<std::string, std::string>>> load_locked();
  CredentialResult<void> check_faults(bool writing);
  std::filesystem::path path_;
  std::mutex mutex_;
  std::condition_variable hang_cv_;
  bool unavailable_ = false;
  bool read_fault_ = false;
  int write_faults_ = 0;
  std::chrono::milliseconds hang_{0};
  base::Clock* hang_clock_ = nullptr;
  bool hang_released_ = false;
  bool size_limit_ = true;
};

// The process-wide store: unless replaced, a FileCredentialStore in the app data folder of the
// application `identifier` (platform/paths.h), made on first use; unavailable when that folder
// is unknown.
std::shared_ptr<CredentialStore> credential_store(std::string_view identifier);
void set_credential_store(std::shared_ptr<CredentialStore> store);

}  // namespace pelnor::platform
