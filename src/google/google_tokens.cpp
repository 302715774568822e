#include "google/google_tokens.h"

#include "base/sync.h"

namespace pelnor::google {
namespace {
base::Guarded<std::map<std::string, GoogleAccessToken>>& cache() {
  static base::Guarded<std::map<std::string, GoogleAccessToken>> c("google token cache");
  return c;
}
}  // namespace

void google_token_cache_put(const std::string& key, GoogleAccessToken token) {
  (void)cache().with([&](auto& m) { m[key] = std::move(token); });
}

std::optional<GoogleAccessToken> google_token_cache_get(const std::string& key) {
  auto found = cache().with([&](auto& m) -> std::optional<GoogleAccessToken> {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
  return found ? *found : std::nullopt;
}

void google_token_cache_clear() { (void)cache().with([](auto& m) { m.clear(); }); }

}  // namespace pelnor::google
