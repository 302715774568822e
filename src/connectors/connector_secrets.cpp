#include "connectors/connector_secrets.h"

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/session.h"
#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/json_record.h"
#include "base/log.h"
#include "base/sync.h"

namespace pelnor::connectors {

// Found by argument-dependent lookup from the record readers.
base::Result<OAuthTokens> json_read(base::json::Source& in, base::json::Tag<OAuthTokens>) {
  static const auto record = base::json::Record<OAuthTokens>("OAuthTokens")
                                 .required("access_token", &OAuthTokens::access_token)
                                 .optional("refresh_token", &OAuthTokens::refresh_token)
                                 .optional("expires_at", &OAuthTokens::expires_at)
                                 .required("token_endpoint", &OAuthTokens::token_endpoint)
                                 .required("client_id", &OAuthTokens::client_id)
                                 .optional("client_secret", &OAuthTokens::client_secret)
                                 .optional("secret_in_body", &OAuthTokens::secret_in_body)
                                 .optional("resource", &OAuthTokens::resource)
                                 .object_only();
  return record.read(in);
}

base::Result<Secret> json_read(base::json::Source& in, base::json::Tag<Secret>) {
  static const auto record = base::json::Record<Secret>("Secret")
                                 .optional("header_value", &Secret::header_value)
                                 .optional("env", &Secret::env)
                                 .optional("oauth", &Secret::oauth)
                                 .object_only();
  return record.read(in);
}

namespace {

using base::json::OrderedJson;

constexpr std::string_view kCredentialUser = "connectors";
constexpr std::string_view kFileName = "connectors-secrets.json";
constexpr std::uint64_t kFileMaxBytes = 16 * 1024 * 1024;
constexpr auto kCredentialWait = std::chrono::seconds(5);

OrderedJson optional_text(const std::optional<std::string>& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

OrderedJson tokens_to_json(const OAuthTokens& t) {
  OrderedJson o = OrderedJson::object();
  o["access_token"] = t.access_token;
  o["refresh_token"] = optional_text(t.refresh_token);
  o["expires_at"] = t.expires_at ? OrderedJson(*t.expires_at) : OrderedJson(nullptr);
  o["token_endpoint"] = t.token_endpoint;
  o["client_id"] = t.client_id;
  o["client_secret"] = optional_text(t.client_secret);
  o["secret_in_body"] = t.secret_in_body;
  o["resource"] = t.resource;
  return o;
}

enum class Mode { credential, file };

// What became of the place a map was loaded from.
struct Place {
  bool blocked = false;  // could not be read at all: never written this run
};

struct Store {
  std::optional<SecretMap> map;
  Place credential;
  Place file;
};

base::Guarded<Store>& store() {
  static base::Guarded<Store> s{"connector secrets"};
  return s;
}

base::Clock& clock() { return app::hub_runtime().clock(); }

// Runs a credential call on a thread of its own and waits at most 5 s for it on the clock; a
// call that does not answer in time gives nothing (it finishes unobserved).
template <class T>
std::optional<T> bounded(std::function<T()> call) {
  struct Channel {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> outcome;
  };
  auto channel = std::make_shared<Channel>();
  try {
    std::thread([channel, call = std::move(call)] {
      T value = call();
      {
        std::lock_guard lock(channel->mutex);
        channel->outcome.emplace(std::move(value));
      }
      channel->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(channel->mutex);
  clock().wait_for(lock, channel->cv, kCredentialWait, [&] { return channel->outcome.has_value(); });
  if (!channel->outcome) return std::nullopt;
  return std::move(channel->outcome);
}

SecretMap load_credential(Place& place) {
  auto entry = account::credential_entry_open(kCredentialUser);
  if (!entry) {
    place.blocked = true;
    return {};
  }
  auto read = bounded<platform::CredentialResult<std::string>>([entry = *entry] { return entry.get_password(); });
  if (!read) {
    place.blocked = true;
    base::log("connectors", "the credential store did not answer within 5s; connector secrets stay in memory this run");
    return {};
  }
  if (!*read) {
    if (read->error().kind == platform::CredentialError::Kind::NoEntry) return {};
    place.blocked = true;
    base::log("connectors", "could not read the connector secrets from the credential store; they stay in memory this run");
    return {};
  }
  auto parsed = connector_secrets_parse(**read);
  if (parsed) return std::move(*parsed);
  // Keep the unreadable text under an entry of its own before anything replaces it.
  const std::string aside = std::string(kCredentialUser) + ".unreadable-" + std::to_string(clock().unix_ms());
  auto aside_entry = account::credential_entry_open(aside);
  bool kept = false;
  if (aside_entry) {
    auto written = bounded<platform::CredentialResult<void>>(
        [e = *aside_entry, text = **read] { return e.set_password(text); });
    kept = written && *written;
  }
  if (kept) {
    base::logf("connectors", "kept the unreadable connector secrets aside as the credential {}: {}", aside, parsed.error());
  } else {
    place.blocked = true;
    base::logf("connectors", "the connector secrets do not read ({}) and could not be kept aside; they stay as they are",
               parsed.error());
  }
  return {};
}

SecretMap load_file(Place& place) {
  auto home = app::product_home_dir();
  if (!home) {
    place.blocked = true;
    return {};
  }
  const auto path = *home / kFileName;
  auto bytes = base::read_file_bounded(path, kFileMaxBytes);
  if (!bytes) {
    if (bytes.error() == ENOENT || bytes.error() == ENOTDIR) return {};
    if (bytes.error() == 0) {
      if (!base::keep_aside(path, "connectors", "the file is too large")) place.blocked = true;
      return {};
    }
    place.blocked = true;
    base::logf("connectors", "could not read {}: {}; connector secrets stay in memory this run", base::path_text(path),
               base::errno_text(bytes.error()));
    return {};
  }
  auto parsed = connector_secrets_parse(*bytes);
  if (parsed) return std::move(*parsed);
  if (!base::keep_aside(path, "connectors", parsed.error())) place.blocked = true;
  return {};
}

void ensure_loaded(Store& s) {
  if (s.map) return;
  s.map = account::credential_store_enabled() ? load_credential(s.credential) : load_file(s.file);
}

void save(Store& s) {
  const std::string text = connector_secrets_text(*s.map);
  if (account::credential_store_enabled()) {
    if (s.credential.blocked) return;
    auto entry = account::credential_entry_open(kCredentialUser);
    if (!entry) {
      base::log("connectors", "could not save the connector secrets: the credential store is unavailable");
      return;
    }
    const bool clear = s.map->empty();
    auto done = bounded<platform::CredentialResult<void>>([e = *entry, text, clear] {
      if (!clear) return e.set_password(text);
      auto removed = e.delete_credential();
      if (!removed && removed.error().kind == platform::CredentialError::Kind::NoEntry) return platform::CredentialResult<void>{};
      return removed;
    });
    if (!done) {
      base::log("connectors", "could not save the connector secrets: the credential store did not answer within 5s");
    } else if (!*done) {
      const auto kind = done->error().kind;
      base::log("connectors", kind == platform::CredentialError::Kind::TooLong
                                  ? "could not save the connector secrets: they are too long for the credential store"
                                  : "could not save the connector secrets to the credential store");
    }
    return;
  }
  if (s.file.blocked) return;
  auto home = app::product_home_dir();
  if (!home) return;
  auto written = base::write_file_atomic_errno(*home / kFileName, text, {.owner_only = true, .create_parents = true});
  if (!written)
    base::logf("connectors", "could not save the connector secrets: {}", base::errno_text(written.error()));
}

}  // namespace

bool oauth_tokens_expired(const OAuthTokens& tokens, std::int64_t now_unix_seconds) {
  if (!tokens.expires_at) return false;
  // expires_at - 60 without overflow.
  if (*tokens.expires_at < std::numeric_limits<std::int64_t>::min() + 60) return true;
  return now_unix_seconds >= *tokens.expires_at - 60;
}

std::string connector_secrets_text(const SecretMap& map) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [id, secret] : map) {
    OrderedJson s = OrderedJson::object();
    s["header_value"] = optional_text(secret.header_value);
    OrderedJson env = OrderedJson::object();
    for (const auto& [k, v] : secret.env) env[k] = v;
    s["env"] = std::move(env);
    s["oauth"] = secret.oauth ? tokens_to_json(*secret.oauth) : OrderedJson(nullptr);
    out[id] = std::move(s);
  }
  return base::json::write(out);
}

base::Result<SecretMap> connector_secrets_parse(std::string_view text) {
  return base::json::read_text<SecretMap>(text);
}

Secret connector_secrets_get(const std::string& id) {
  auto s = store().lock_ignoring_poison();
  ensure_loaded(*s);
  auto it = s->map->find(id);
  return it == s->map->end() ? Secret{} : it->second;
}

void connector_secrets_set(const std::string& id, Secret secret) {
  auto s = store().lock_ignoring_poison();
  ensure_loaded(*s);
  if (secret.empty())
    s->map->erase(id);
  else
    s->map->insert_or_assign(id, std::move(secret));
  save(*s);
}

void connector_secrets_remove(const std::string& id) {
  auto s = store().lock_ignoring_poison();
  ensure_loaded(*s);
  if (s->map->erase(id) > 0) save(*s);
}

void connector_secrets_reset() {
  auto s = store().lock_ignoring_poison();
  *s = Store{};
}

}  // namespace pelnor::connectors
