#pragma once
// The signed-in account's session: where it is stored (the credential store or session.json in
// the product home folder), loading it once per process, adopting sessions found in older
// places, the last token-validation result, and the four session commands of the pages.
// Tokens never reach a log line or an error text.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/result.h"
#include "base/sync.h"
#include "platform/credentials.h"
#include "platform/shell/app.h"

namespace pelnor::account {

struct Session {
  std::string token;
  std::optional<std::string> name;
  std::optional<std::string> email;
  bool operator==(const Session&) const = default;
};

// The three JSON forms of a session.
std::string session_file_form(const Session& session);        // session.json, 2-space pretty, no final newline
std::string session_credential_form(const Session& session);  // compact
// The read form of both stores; nothing for an unreadable record or a blank token.
std::optional<Session> session_read_form(std::string_view text);

struct SessionFields {
  std::optional<Session> session;
  bool loaded = false;
  bool authenticated = false;
  std::optional<base::SteadyTime> checked_at;
};

struct SessionState {
  base::Guarded<SessionFields> fields{"session state"};
};

// Set when the session had to go to session.json (or the credential store did not answer);
// cleared by a successful credential write.
extern std::atomic<bool> SESSION_DEGRADED;

enum class CredentialReadKind { Found, Absent, Unavailable };
struct CredentialRead {
  CredentialReadKind kind = CredentialReadKind::Absent;
  std::optional<Session> session;
};

inline constexpr std::string_view kCredentialService = "com.pelnor.app";
inline constexpr std::string_view kSessionCredentialUser = "hub-session";

// An entry of the process-wide credential store for service "com.pelnor.app".
class CredentialEntry {
 public:
  CredentialEntry(std::shared_ptr<platform::CredentialStore> store, std::string user)
      : store_(std::move(store)), user_(std::move(user)) {}
  platform::CredentialResult<std::string> get_password() const { return store_->get(kCredentialService, user_); }
  platform::CredentialResult<void> set_password(std::string_view secret) const {
    return store_->set(kCredentialService, user_, secret);
  }
  platform::CredentialResult<void> delete_credential() const { return store_->remove(kCredentialService, user_); }

 private:
  std::shared_ptr<platform::CredentialStore> store_;
  std::string user_;
};
base::Result<CredentialEntry> credential_entry_open(std::string_view user);

bool credential_store_enabled();

std::optional<Session> session_current(const platform::AppHandle& app);
std::optional<std::string> session_token(const platform::AppHandle& app);
base::Status session_persist(const Session& session);
base::Status session_save_after_login(const platform::AppHandle& app, const Session& session);
// 1 valid, 0 invalid (recorded under 300 s ago), 2 unknown.
int session_validation_cached(const platform::AppHandle& app);
void set_hub_authenticated(const platform::AppHandle& app, bool authenticated);
void hub_clear_session(const platform::AppHandle& app);

// Parts of the load, for tests and the sign-in.
CredentialRead session_credential_read();
CredentialRead session_credential_read_with_timeout(base::Clock& clock);
base::Status session_file_write(const Session& session);
std::optional<Session> session_file_read();
void session_file_remove();
std::optional<Session> session_legacy_store_read();

// Body of the command `hub_session_status`: keys signedIn, name, email, degraded, devAuthBypass in that order.
base::json::OrderedJson hub_session_status(const platform::AppHandle& app);

}  // namespace pelnor::account
