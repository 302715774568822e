#include "google/google_tokens.h"

#include <chrono>
#include <map>
#include <set>

#include "app/hub_runtime.h"
#include "base/sync.h"

namespace pelnor::google {
namespace {

struct CachedGoogleToken {
  std::string token;
  base::SteadyTime fetched_at;
};
struct GrantPrompt {
  GrantKind kind = GrantKind::picker;
  base::SteadyTime shown_at;
};
struct GoogleAccessState {
  std::map<std::string, CachedGoogleToken, std::less<>> tokens;
  std::map<std::string, GrantPrompt, std::less<>> pending_grants;
  std::set<std::string, std::less<>> document_files;
};

base::Guarded<GoogleAccessState>& state() {
  static base::Guarded<GoogleAccessState> s("google access state");
  return s;
}

base::SteadyTime now() { return app::hub_runtime().clock().now(); }

long long whole_seconds_since(base::SteadyTime then) {
  return std::chrono::duration_cast<std::chrono::seconds>(now() - then).count();
}

}  // namespace

std::optional<std::string> google_token_cache_fresh(std::string_view file_id) {
  auto guard = state().lock_ignoring_poison();
  auto it = guard->tokens.find(file_id);
  if (it == guard->tokens.end() || whole_seconds_since(it->second.fetched_at) >= kTokenFreshSeconds)
    return std::nullopt;
  return it->second.token;
}

void google_token_cache_put(std::string_view file_id, std::string token) {
  const base::SteadyTime at = now();
  auto guard = state().lock_ignoring_poison();
  guard->tokens.insert_or_assign(std::string(file_id), CachedGoogleToken{std::move(token), at});
}

void google_token_cache_evict(std::string_view file_id) {
  auto guard = state().lock_ignoring_poison();
  if (auto it = guard->tokens.find(file_id); it != guard->tokens.end()) guard->tokens.erase(it);
}

void google_token_cache_clear() { state().lock_ignoring_poison()->tokens.clear(); }

void google_mark_document_file(std::string_view file_id) {
  state().lock_ignoring_poison()->document_files.emplace(file_id);
}

bool google_is_document_file(std::string_view file_id) {
  auto guard = state().lock_ignoring_poison();
  return guard->document_files.contains(file_id);
}

bool google_grant_prompt_record(std::string_view file_id, GrantKind kind) {
  const base::SteadyTime at = now();
  auto guard = state().lock_ignoring_poison();
  auto it = guard->pending_grants.find(file_id);
  if (it != guard->pending_grants.end() && it->second.kind == kind &&
      std::chrono::duration_cast<std::chrono::seconds>(at - it->second.shown_at).count() < kPromptQuietSeconds)
    return false;
  guard->pending_grants.insert_or_assign(std::string(file_id), GrantPrompt{kind, at});
  return true;
}

bool google_grant_prompt_take(std::string_view file_id) {
  auto guard = state().lock_ignoring_poison();
  auto it = guard->pending_grants.find(file_id);
  if (it == guard->pending_grants.end()) return false;
  guard->pending_grants.erase(it);
  return true;
}

void google_grant_prompt_clear(std::string_view file_id) { (void)google_grant_prompt_take(file_id); }

std::vector<PendingGrant> google_pending_grants() {
  const base::SteadyTime at = now();
  auto guard = state().lock_ignoring_poison();
  std::erase_if(guard->pending_grants, [&](const auto& entry) {
    return std::chrono::duration_cast<std::chrono::seconds>(at - entry.second.shown_at).count() >= kPromptQuietSeconds;
  });
  std::vector<PendingGrant> grants;
  grants.reserve(guard->pending_grants.size());
  for (const auto& [id, prompt] : guard->pending_grants) grants.push_back(PendingGrant{id, prompt.kind});
  return grants;
}

void google_access_state_reset() { *state().lock_ignoring_poison() = GoogleAccessState{}; }

}  // namespace pelnor::google
