/*
 * Keeps the account session in memory and on disk. The first session_current call loads it from
 * the credential store, session.json or an older store, and later calls use the copy in
 * SessionState, whose lock guards the session and the last validation result. Saving writes to the
 * chosen store before memory changes; clearing empties credential store and file before memory.
 * When the credential store cannot be used, the file takes its place and SESSION_DEGRADED records
 * that. An evaluation home override changes which sources are consulted.
 */
#include "account/session.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "account/account_hooks.h"
#include "app/app_config.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/json_record.h"
#include "base/log.h"
#include "base/text.h"

namespace pelnor::account {

// Set when the credential store does not answer during loading or a session is persisted to the
// file; cleared by a successful credential write. Reported by hub_session_status.
std::atomic<bool> SESSION_DEGRADED{false};

namespace {

constexpr auto kValidationLifetime = std::chrono::seconds(300);
constexpr auto kCredentialWait = std::chrono::seconds(5);
// Size limits for the reads: 1 << 20 is 1 MiB and 16 << 20 is 16 MiB.
constexpr std::uint64_t kSessionFileMax = 1 << 20;
constexpr std::uint64_t kLegacyStoreMax = 16 << 20;

base::Clock& clock() { return app::hub_runtime().clock(); }

// A variable that is set but empty comes back as an empty text, not as none; callers test for
// blank where that matters.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !base::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

bool blank(std::string_view s) { return base::trim(s).empty(); }

std::optional<std::filesystem::path> session_file_path() {
  auto home = app::product_home_dir();
  if (!home) return std::nullopt;
  return *home / "session.json";
}

struct SessionRecord {
  std::string token;
  std::optional<std::string> name;
  std::optional<std::string> email;
};

base::Result<SessionRecord> json_read(base::json::Source& in, base::json::Tag<SessionRecord>) {
  static const auto record = base::json::Record<SessionRecord>("Session")
                                 .required("token", &SessionRecord::token)
                                 .optional("name", &SessionRecord::name)
                                 .optional("email", &SessionRecord::email);
  return record.read(in);
}

// Reads both the compact and the indented form. A token of white space alone counts as no session;
// any other token is kept untrimmed.
std::optional<Session> read_session_text(std::string_view text) {
  auto rec = base::json::read_text<SessionRecord>(text);
  if (!rec || blank(rec->token)) return std::nullopt;
  return Session{std::move(rec->token), std::move(rec->name), std::move(rec->email)};
}

// An entry that does not exist is already the wanted result, so only other errors are logged.
void credential_clear() {
  auto entry = credential_entry_open(kSessionCredentialUser);
  if (!entry) return;
  auto removed = entry->delete_credential();
  if (!removed && removed.error().kind != platform::CredentialError::Kind::NoEntry)
    base::logf("session", "could not clear the OS credential store: {}", removed.error().message);
}

base::Status credential_write(const Session& session) {
  auto entry = BASE_TRY(credential_entry_open(kSessionCredentialUser));
  auto written = entry.set_password(session_credential_form(session));
  if (!written) return base::fail("failed to write to the OS credential store: " + written.error().message);
  return {};
}

// Leaves found alone when the older store has nothing. If the file write fails, the session is
// still used for this run.
void adopt_legacy_into_file(std::optional<Session>& found) {
  if (auto legacy = session_legacy_store_read()) {
    if (auto written = session_file_write(*legacy); !written)
      base::logf("session", "could not adopt the webview token: {}", written.error());
    found = std::move(legacy);
  }
}

// Tries the sources in order of precedence and moves a session found in an older place to the
// current one. Called with the SessionState lock held, so it must not call session_current or
// anything else that takes that lock.
std::optional<Session> load_session() {
  if (app::eval_home_override()) {
    // Under the home override a token from the environment wins over every store and is never
    // written to one. A blank token falls through to the normal search.
    if (auto token = env_text("HALVESTROM_SESSION_TOKEN"); token && !blank(*token))
      return Session{std::string(base::trim(*token)), std::nullopt, env_text("HALVESTROM_SESSION_EMAIL")};
  }
  std::optional<Session> found;
  if (credential_store_enabled()) {
    CredentialRead read = session_credential_read_with_timeout(clock());
    switch (read.kind) {
      case CredentialReadKind::Found:
        return read.session;
      case CredentialReadKind::Absent:
        // Absent means the store answered, so a session from the file or older store can be moved
        // into it. session_persist deletes the file once the credential write succeeds; if
        // persisting fails, the session is still returned.
        found = session_file_read();
        if (!found) found = session_legacy_store_read();
        if (found) {
          if (auto persisted = session_persist(*found); !persisted)
            base::logf("session", "could not move the session to the keychain: {}", persisted.error());
        }
        return found;
      case CredentialReadKind::Unavailable:
        // The store may work again later, so the session is kept in the file for now and no
        // credential write is tried.
        SESSION_DEGRADED = true;
        found = session_file_read();
        if (!found) adopt_legacy_into_file(found);
        return found;
    }
    return found;
  }
  found = session_file_read();
  if (found) return found;
  if (!app::eval_home_override()) {
    if (auto home = app::product_home_dir()) {
      std::error_code ec;
      // With the credential store switched off, a session may still sit in it from before. The
      // marker limits the search for it to one attempt, because the read can wait 5 seconds or
      // make the system ask the user.
      std::filesystem::path marker = *home / "keychain-adopted";
      (void)std::filesystem::symlink_status(marker, ec);
      if (ec) {
        (void)base::write_file_atomic(marker, "1\n", {.create_parents = true});
        CredentialRead read = session_credential_read_with_timeout(clock());
        if (read.kind == CredentialReadKind::Found) {
          // The credential is cleared only after the file holds the session, so a failed write
          // does not lose the only stored copy.
          if (auto written = session_file_write(*read.session); !written)
            base::logf("session", "could not adopt the keychain session: {}", written.error());
          else
            credential_clear();
          return read.session;
        }
      }
    }
  }
  // Last choice, reached when neither the file nor the credential store gave a session.
  adopt_legacy_into_file(found);
  return found;
}

}  // namespace

// Builds the compact form by hand, which fixes the member order; an absent name or e-mail is left
// out instead of written as null. A session with only a name gives token and name.
std::string session_credential_form(const Session& session) {
  std::string out = "{\"token\":";
  base::json::append_quoted(out, session.token);
  if (session.name) {
    out += ",\"name\":";
    base::json::append_quoted(out, *session.name);
  }
  if (session.email) {
    out += ",\"email\":";
    base::json::append_quoted(out, *session.email);
  }
  out += '}';
  return out;
}

// Same members and rules as the credential form, indented by two spaces and without a final line
// feed.
std::string session_file_form(const Session& session) {
  std::string out = "{\n  \"token\": ";
  base::json::append_quoted(out, session.token);
  if (session.name) {
    out += ",\n  \"name\": ";
    base::json::append_quoted(out, *session.name);
  }
  if (session.email) {
    out += ",\n  \"email\": ";
    base::json::append_quoted(out, *session.email);
  }
  out += "\n}";
  return out;
}

std::optional<Session> session_read_form(std::string_view text) { return read_session_text(text); }

base::Result<CredentialEntry> credential_entry_open(std::string_view user) {
  auto store = platform::credential_store(app::kIdentifier);
  if (!store) return base::fail("no OS credential store: the credential store could not be set up");
  return CredentialEntry(std::move(store), std::string(user));
}

bool credential_store_enabled() {
  // An explicit "file" or "keychain" decides. Any other value is ignored, and the store is then
  // used unless the home override is set.
  if (auto v = env_text("HALVESTROM_SESSION_STORE")) {
    auto t = base::trim(*v);
    if (t == "file") return false;
    if (t == "keychain") return true;
  }
  return !app::eval_home_override().has_value();
}

// Separates "nothing stored" from "cannot tell": load_session migrates older sessions on the first
// and falls back to the file on the second. May block for as long as the store does.
CredentialRead session_credential_read() {
  auto entry = credential_entry_open(kSessionCredentialUser);
  if (!entry) {
    base::logf("session", "no OS credential store available: {}", entry.error());
    return {CredentialReadKind::Unavailable, std::nullopt};
  }
  auto secret = entry->get_password();
  if (!secret) {
    if (secret.error().kind == platform::CredentialError::Kind::NoEntry) return {CredentialReadKind::Absent, std::nullopt};
    base::logf("session", "could not read the OS credential store: {}", secret.error().message);
    return {CredentialReadKind::Unavailable, std::nullopt};
  }
  // A secret that does not parse counts as absent, so a session found elsewhere may overwrite it.
  auto session = read_session_text(*secret);
  if (!session) return {CredentialReadKind::Absent, std::nullopt};
  return {CredentialReadKind::Found, std::move(session)};
}

// Runs the blocking read on its own thread and waits 5 seconds at most. A read that takes longer
// cannot be stopped; it finishes in the background and its result is dropped.
CredentialRead session_credential_read_with_timeout(base::Clock& clock) {
  struct Channel {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<CredentialRead> outcome;
    bool ended = false;
  };
  // Shared ownership keeps the channel alive for the detached thread after this function has
  // returned on a timeout.
  auto channel = std::make_shared<Channel>();
  try {
    std::thread([channel] {
      CredentialRead read = session_credential_read();
      {
        std::lock_guard lock(channel->mutex);
        channel->outcome = std::move(read);
        channel->ended = true;
      }
      channel->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // std::thread throws when no thread can be started; that is treated like a store that does not
    // answer.
    return {CredentialReadKind::Unavailable, std::nullopt};
  }
  std::unique_lock lock(channel->mutex);
  // The lock is held from before the check, so an answer that comes early is seen at once.
  clock.wait_for(lock, channel->cv, kCredentialWait, [&] { return channel->ended; });
  if (!channel->outcome) {
    base::log("session",
              "the OS credential store did not answer within 5s \u2014 it is probably waiting for the user to allow "
              "access. Falling back to the session file.");
    return {CredentialReadKind::Unavailable, std::nullopt};
  }
  return std::move(*channel->outcome);
}

// Creates the home directory first, so a first sign-in works before anything else has made it.
base::Status session_file_write(const Session& session) {
  auto home = BASE_TRY(app::product_home_dir());
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  if (ec) return base::fail("failed to create ~/.halvestrom: " + ec.message());
  // Written whole through a temporary file, owner-only: the file holds the bearer token.
  BASE_TRY_CONTEXT(base::write_file_atomic(home / "session.json", session_file_form(session), {.owner_only = true}),
                   "failed to write session.json: ");
  return {};
}

std::optional<Session> session_file_read() {
  auto path = session_file_path();
  if (!path) return std::nullopt;
  // Two levels of result: a failure means the file exists but cannot be read and is logged, while
  // an empty value means there is no file, which is normal and stays silent.
  auto text = base::read_file_if_exists(*path, kSessionFileMax);
  if (!text) {
    base::logf("session", "session.json cannot be read, so no one is signed in: {}", text.error());
    return std::nullopt;
  }
  if (!*text) return std::nullopt;
  auto session = read_session_text(**text);
  if (!session) base::logf("session", "session.json holds no usable session, so no one is signed in");
  return session;
}

// Errors are ignored, including a file that is already gone.
void session_file_remove() {
  if (auto path = session_file_path()) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
}

// Only reads; the older store is left as it was. A missing file, broken JSON, or a token that is
// absent, not text or blank all give none without a log line.
std::optional<Session> session_legacy_store_read() {
  auto dir = app::app_data_dir();
  if (!dir) return std::nullopt;
  auto text = base::read_file(*dir / "hv-store.json", kLegacyStoreMax);
  if (!text) return std::nullopt;
  auto doc = base::json::parse(*text);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto token = doc->find("hv_token");
  if (token == doc->end() || !token->is_string()) return std::nullopt;
  std::string trimmed(base::trim(token->get_ref<const std::string&>()));
  if (trimmed.empty()) return std::nullopt;
  Session session{std::move(trimmed), std::nullopt, std::nullopt};
  if (auto user = doc->find("hv_hub_user"); user != doc->end() && user->is_object()) {
    if (auto n = user->find("name"); n != user->end() && n->is_string()) session.name = n->get<std::string>();
    if (auto e = user->find("email"); e != user->end() && e->is_string()) session.email = e->get<std::string>();
  }
  return session;
}

// Stores the session in one place. After a successful credential write the file is removed, so the
// token does not stay behind in it; when the store is off or fails twice, the file is written
// instead.
base::Status session_persist(const Session& session) {
  if (!credential_store_enabled()) {
    SESSION_DEGRADED = true;
    return session_file_write(session);
  }
  auto first = credential_write(session);
  if (first) {
    session_file_remove();
    SESSION_DEGRADED = false;
    return {};
  }
  // One immediate retry covers a passing failure before the session goes to the file.
  auto second = credential_write(session);
  if (second) {
    base::logf("session", "credential store write succeeded on retry (first: {})", first.error());
    session_file_remove();
    SESSION_DEGRADED = false;
    return {};
  }
  base::logf("session", "no usable credential store on {}, storing the session in a file instead: {}", "linux",
             second.error());
  SESSION_DEGRADED = true;
  return session_file_write(session);
}

// Returns a copy, so callers hold no lock. The first call loads with the lock held: callers
// arriving meanwhile wait, for seconds if the credential store is slow, and the load is not run
// twice.
std::optional<Session> session_current(const platform::AppHandle& app) {
  auto state = app.try_state<SessionState>();
  if (!state) return std::nullopt;
  auto fields = state->fields.lock();
  if (!fields) return std::nullopt;
  auto& f = **fields;
  if (!f.loaded) {
    f.session = load_session();
    // Set even when nothing was found, so a signed-out user does not cause a new search on each
    // call.
    f.loaded = true;
  }
  return f.session;
}

std::optional<std::string> session_token(const platform::AppHandle& app) {
  auto session = session_current(app);
  if (!session) return std::nullopt;
  // Moves out of the local copy; the stored session is untouched.
  return std::move(session->token);
}

base::Status session_save_after_login(const platform::AppHandle& app, const Session& session) {
  // Persisting comes first: if it fails, the session in memory stays as it was and the caller gets
  // the error.
  BASE_TRY_VOID(session_persist(session));
  auto state = app.try_state<SessionState>();
  if (!state) return {};
  auto fields = state->fields.lock();
  if (!fields) return {};
  auto& f = **fields;
  f.session = session;
  f.loaded = true;
  // A fresh sign-in counts as validated, so session_validation_cached answers 1 for the next 300
  // seconds.
  f.authenticated = true;
  f.checked_at = clock().now();
  return {};
}

// Returns 1 for a session last found valid, 0 for one found invalid, and 2 when there is no recent
// answer and the caller has to check.
int session_validation_cached(const platform::AppHandle& app) {
  auto state = app.try_state<SessionState>();
  if (!state) return 2;
  auto fields = state->fields.lock();
  if (!fields || !(*fields)->checked_at) return 2;
  // The age is cut to whole seconds: at 299.9 seconds it counts as 299 and the answer still holds,
  // at 300 it has expired.
  auto elapsed = clock().now() - *(*fields)->checked_at;
  if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < kValidationLifetime)
    return (*fields)->authenticated ? 1 : 0;
  return 2;
}

// Records a validation result, good or bad, and restarts its lifetime.
void set_hub_authenticated(const platform::AppHandle& app, bool authenticated) {
  auto state = app.try_state<SessionState>();
  if (!state) return;
  auto fields = state->fields.lock();
  if (!fields) return;
  (*fields)->authenticated = authenticated;
  (*fields)->checked_at = clock().now();
}

// Signs out. Under the home override the credential store is left alone, since it belongs to the
// user and not to the overridden home.
void hub_clear_session(const platform::AppHandle& app) {
  if (!app::eval_home_override()) credential_clear();
  session_file_remove();
  // Runs before the state lock is taken, so the hook may call into the session code. At this point
  // memory still holds the old session.
  if (account_hooks().signed_out) account_hooks().signed_out();
  auto state = app.try_state<SessionState>();
  if (!state) return;
  auto fields = state->fields.lock();
  if (!fields) return;
  auto& f = **fields;
  f.session.reset();
  // Stays true so that the next session_current reports no session instead of searching the stores
  // again.
  f.loaded = true;
  f.authenticated = false;
  f.checked_at = clock().now();
}

// The first call may load the session and so block like session_current. The degraded flag is read
// after that load, because loading can set it.
base::json::OrderedJson hub_session_status(const platform::AppHandle& app) {
  auto session = session_current(app);
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["signedIn"] = session.has_value();
  out["name"] = session && session->name ? base::json::OrderedJson(*session->name) : base::json::OrderedJson(nullptr);
  out["email"] = session && session->email ? base::json::OrderedJson(*session->email) : base::json::OrderedJson(nullptr);
  out["degraded"] = SESSION_DEGRADED.load();
  out["devAuthBypass"] = false;
  return out;
}

}  // namespace pelnor::account
