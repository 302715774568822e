#pragma once
// The process-wide Google access state: per-file access tokens (fresh for 600 s), the last grant
// prompt shown for each file and the ids known to be Google Docs documents. One lock guards all
// three; it is held for one lookup or change only, never across a request, a sleep or an event.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "google/pending_grant.h"

namespace pelnor::google {

// A cached token is used while fewer than this many whole seconds have passed since it came.
inline constexpr int kTokenFreshSeconds = 600;
// A prompt of the same kind for the same file is not shown again within this many seconds.
inline constexpr int kPromptQuietSeconds = 900;

// The file's token when one is cached and still fresh on the process's clock.
std::optional<std::string> google_token_cache_fresh(std::string_view file_id);
// Stores the token with the current time, replacing the file's entry.
void google_token_cache_put(std::string_view file_id, std::string token);
void google_token_cache_evict(std::string_view file_id);
// Empties the tokens (sign-out); grant prompts and document ids stay.
void google_token_cache_clear();

void google_mark_document_file(std::string_view file_id);
bool google_is_document_file(std::string_view file_id);

// Records a prompt of `kind` for the file unless one of the same kind was shown fewer than 900
// whole seconds ago; true when the prompt is to be emitted.
bool google_grant_prompt_record(std::string_view file_id, GrantKind kind);
// Removes the file's prompt record; true when there was one.
bool google_grant_prompt_take(std::string_view file_id);
// Removes the file's prompt record without any event, so the next prompt shows at once.
void google_grant_prompt_clear(std::string_view file_id);

// The files still waiting for a grant: prompts shown fewer than 900 whole seconds ago, in no
// particular order; older prompt records are dropped.
std::vector<PendingGrant> google_pending_grants();

// Empties all three tables, as a fresh process has them (tests).
void google_access_state_reset();

}  // namespace pelnor::google
