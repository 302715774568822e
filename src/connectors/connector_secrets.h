#pragma once
// The connectors' secret values (header values, environment values, OAuth tokens), keyed by
// connector id, apart from connectors.json. One process-wide map behind a blocking lock, loaded
// once from the credential store (entry "connectors") or, in file mode, from
// connectors-secrets.json in the product home (mode 0600, replaced atomically), and written
// whole after each change. No operation fails towards its caller.
//
// Safety beyond "start empty": a stored document that does not read is kept aside before the
// first write replaces it (the file renamed, the credential copied to
// "connectors.unreadable-<ms>"); a place that could not be read at all (permission, I/O error,
// no answer from the credential store within 5 s) is not written in that run, and changes stay
// in memory. Values are never logged.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/json_record.h"
#include "base/result.h"

namespace pelnor::connectors {

struct OAuthTokens {
  std::string access_token{};
  std::optional<std::string> refresh_token{};
  std::optional<std::int64_t> expires_at{};  // Unix seconds, UTC
  std::string token_endpoint{};
  std::string client_id{};
  std::optional<std::string> client_secret{};
  bool secret_in_body = false;
  std::string resource{};
  bool operator==(const OAuthTokens&) const = default;
};

// Alias elsewhere: `ConnectorSecrets`.
struct Secret {
  std::optional<std::string> header_value{};
  std::map<std::string, std::string> env{};
  std::optional<OAuthTokens> oauth{};
  bool empty() const { return !header_value && env.empty() && !oauth; }
  bool operator==(const Secret&) const = default;
};

using SecretMap = std::map<std::string, Secret>;

base::Result<OAuthTokens> json_read(base::json::Source& in, base::json::Tag<OAuthTokens>);
base::Result<Secret> json_read(base::json::Source& in, base::json::Tag<Secret>);

// True from the second expires_at - 60 on; never without expires_at.
bool oauth_tokens_expired(const OAuthTokens& tokens, std::int64_t now_unix_seconds);

// The stored form: compact, ids sorted, members in record order, nulls written.
std::string connector_secrets_text(const SecretMap& map);
// Any member order; a member twice in a record fails; an id twice keeps the later.
base::Result<SecretMap> connector_secrets_parse(std::string_view text);

Secret connector_secrets_get(const std::string& id);
void connector_secrets_set(const std::string& id, Secret secret);
void connector_secrets_remove(const std::string& id);

// Tests: forget the loaded map and the places found unreadable, as at the start of a run.
void connector_secrets_reset();

}  // namespace pelnor::connectors
