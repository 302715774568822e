/*
 * Keeps secrets as a JSON object of services, each an object of users, and reads the whole file
 * afresh for each get, set and remove. Those calls take mutex_, wait out a scripted hang, check
 * the scripted faults and then load; set and remove change the loaded map and write all of it
 * back. Holding the mutex from load to write keeps two callers of one store from losing each
 * other's changes. A process-wide pointer with its own mutex hands out one shared store, built on
 * first use.
 */
#include "platform/credentials.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/fs.h"
#include "base/json.h"
#include "platform/paths.h"

namespace pelnor::platform {

namespace {
constexpr std::uint64_t kFileMaxBytes = 16ull * 1024 * 1024;
using Entries = std::map<std::string, std::map<std::string, std::string>>;

CredentialError error(CredentialError::Kind kind, std::string message) { return {kind, std::move(message)}; }
}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path path) : path_(std::move(path)) {}

void FileCredentialStore::set_unavailable(bool on) {
  std::lock_guard lock(mutex_);
  unavailable_ = on;
}
void FileCredentialStore::fail_reads(bool on) {
  std::lock_guard lock(mutex_);
  read_fault_ = on;
}
void FileCredentialStore::fail_writes(int times) {
  std::lock_guard lock(mutex_);
  write_faults_ = times;
}
void FileCredentialStore::hang_for(std::chrono::milliseconds duration, base::Clock& clock) {
  std::lock_guard lock(mutex_);
  hang_ = duration;
  hang_clock_ = &clock;
  hang_released_ = false;
}
// Both fields matter: hang_released_ ends waits already under way, while the zero duration lets
// later calls skip the wait altogether.
void FileCredentialStore::release_hang() {
  {
    std::lock_guard lock(mutex_);
    hang_released_ = true;
    hang_ = std::chrono::milliseconds(0);
  }
  hang_cv_.notify_all();
}
void FileCredentialStore::set_size_limit(bool on) {
  std::lock_guard lock(mutex_);
  size_limit_ = on;
}

// Runs with mutex_ held through `lock`. hang_ keeps its value after the wait, so the next call
// hangs again until release_hang zeroes it.
void FileCredentialStore::wait_hang(std::unique_lock<std::mutex>& lock) {
  if (hang_.count() <= 0 || !hang_clock_) return;
  hang_clock_->wait_for(lock, hang_cv_, hang_, [this] { return hang_released_; });
}

// Runs with mutex_ held. set and remove both pass true, so a read fault hits get alone.
// Unavailability comes first and therefore does not use up a counted write failure.
CredentialResult<void> FileCredentialStore::check_faults(bool writing) {
  if (unavailable_) return std::unexpected(error(CredentialError::Kind::Unavailable, "the credential store is not available"));
  if (!writing && read_fault_)
    return std::unexpected(error(CredentialError::Kind::ReadFailed, "the credential store could not be read"));
  if (writing && write_faults_ != 0) {
    // After fail_writes(2) the count goes 2, 1, 0 and the third write passes; -1 is never counted
    // down, so writes keep failing.
    if (write_faults_ > 0) --write_faults_;
    return std::unexpected(error(CredentialError::Kind::WriteFailed, "the credential store could not be written"));
  }
  return {};
}

CredentialResult<Entries> FileCredentialStore::load_locked() {
  auto text = base::read_file_if_exists(path_, kFileMaxBytes);
  if (!text) return std::unexpected(error(CredentialError::Kind::ReadFailed, text.error()));
  Entries entries;
  // A missing file is an empty store rather than an error, which lets the first set create it.
  if (!*text) return entries;
  const auto doc = nlohmann::json::parse(**text, nullptr, false);
  bool ok = !doc.is_discarded() && doc.is_object();
  if (ok) {
    for (auto& [service, users] : doc.items()) {
      if (!users.is_object()) {
        ok = false;
        break;
      }
      for (auto& [user, secret] : users.items()) {
        if (!secret.is_string()) {
          ok = false;
          // This leaves the inner loop alone. The outer loop may go on to the next service, but ok
          // stays false and the partly filled map is dropped.
          break;
        }
        entries[service][user] = secret.get<std::string>();
      }
    }
  }
  if (ok) return entries;
  // Never replace what we could not read: keep it aside and say so (without its contents).
  auto aside = base::keep_aside(path_, "credentials", "not a credential file");
  return std::unexpected(error(CredentialError::Kind::Malformed,
                               aside ? fmt::format("the credential file was unreadable and was kept as {}", aside->string())
                                     : fmt::format("the credential file is unreadable: {}", aside.error())));
}

CredentialResult<std::string> FileCredentialStore::get(std::string_view service, std::string_view user) {
  std::unique_lock lock(mutex_);
  wait_hang(lock);
  if (auto f = check_faults(false); !f) return std::unexpected(f.error());
  auto entries = load_locked();
  if (!entries) return std::unexpected(entries.error());
  const auto s = entries->find(std::string(service));
  if (s != entries->end()) {
    const auto u = s->second.find(std::string(user));
    if (u != s->second.end()) return u->second;
  }
  return std::unexpected(error(CredentialError::Kind::NoEntry, "no matching entry found in the credential store"));
}

CredentialResult<void> FileCredentialStore::set(std::string_view service, std::string_view user, std::string_view secret) {
  std::unique_lock lock(mutex_);
  wait_hang(lock);
  // Tested before the faults, so an oversized secret does not use up a scripted write failure.
  // 2560 bytes pass, 2561 do not.
  if (size_limit_ && secret.size() > kCredentialMaxBytes)
    return std::unexpected(error(CredentialError::Kind::TooLong,
                                 fmt::format("the secret is {} bytes long; the credential store takes at most {}",
                                             secret.size(), kCredentialMaxBytes)));
  if (auto f = check_faults(true); !f) return std::unexpected(f.error());
  auto entries = load_locked();
  // Stopping here matters: going on with an empty map would replace an unreadable file by one
  // holding just the new secret.
  if (!entries) return std::unexpected(entries.error());
  (*entries)[std::string(service)][std::string(user)] = std::string(secret);
  const nlohmann::json doc = *entries;
  if (auto s = base::write_file_atomic(path_, base::json::write(doc), {.owner_only = true, .create_parents = true}); !s)
    return std::unexpected(error(CredentialError::Kind::WriteFailed, s.error()));
  return {};
}

CredentialResult<void> FileCredentialStore::remove(std::string_view service, std::string_view user) {
  std::unique_lock lock(mutex_);
  wait_hang(lock);
  if (auto f = check_faults(true); !f) return std::unexpected(f.error());
  auto entries = load_locked();
  if (!entries) return std::unexpected(entries.error());
  const auto s = entries->find(std::string(service));
  // An erase count of 0 means the service exists but the user does not. Either miss returns before
  // the file is written.
  if (s == entries->end() || s->second.erase(std::string(user)) == 0)
    return std::unexpected(error(CredentialError::Kind::NoEntry, "no matching entry found in the credential store"));
  // The last user takes the service with it, so no empty object stays in the file. `s` is invalid
  // from here on.
  if (s->second.empty()) entries->erase(s);
  const nlohmann::json doc = *entries;
  if (auto st = base::write_file_atomic(path_, base::json::write(doc), {.owner_only = true, .create_parents = true}); !st)
    return std::unexpected(error(CredentialError::Kind::WriteFailed, st.error()));
  return {};
}

namespace {
std::mutex g_credentials_mutex;
std::shared_ptr<CredentialStore> g_store;
}  // namespace

std::shared_ptr<CredentialStore> credential_store(std::string_view identifier) {
  std::lock_guard lock(g_credentials_mutex);
  // `identifier` counts only while no store is set; a later call with another identifier gets the
  // store already there.
  if (!g_store) {
    auto dir = default_app_data_dir(identifier);
    auto store = std::make_shared<FileCredentialStore>(dir ? *dir / kCredentialsFileName : std::filesystem::path());
    if (!dir) store->set_unavailable(true);  // no home folder: nowhere to keep secrets
    g_store = store;
  }
  return g_store;
}

// Passing null makes the next credential_store call build the default again. Callers that hold the
// earlier store keep it alive through their own pointer.
void set_credential_store(std::shared_ptr<CredentialStore> store) {
  std::lock_guard lock(g_credentials_mutex);
  g_store = std::move(store);
}

}  // namespace pelnor::platform
