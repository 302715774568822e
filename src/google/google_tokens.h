#pragma once
// The process-wide cache of Google access tokens. The Google clients fill it; signing out
// empties it.
#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace pelnor::google {

struct GoogleAccessToken {
  std::string token;
  std::chrono::steady_clock::time_point expires_at;
};

// Stores a token under a key (the account or scope set it was granted for).
void google_token_cache_put(const std::string& key, GoogleAccessToken token);
std::optional<GoogleAccessToken> google_token_cache_get(const std::string& key);
// Empties the cache; a poisoned cache lock leaves it unchanged.
void google_token_cache_clear();

}  // namespace pelnor::google
