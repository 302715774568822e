#include "google/gslides_deck_cache.h"

#include <map>

#include "base/json.h"
#include "base/sync.h"
#include "google/google_error.h"
#include "google/google_requests.h"

namespace pelnor::google {
namespace {

using DeckMap = std::map<std::string, GslidesDeck, std::less<>>;

base::Guarded<DeckMap>& deck_cache() {
  static base::Guarded<DeckMap> cache{"gslides deck cache"};
  return cache;
}

}  // namespace

std::expected<GslidesDeck, GoogleFailure> gslides_fetch_deck(const GoogleCall& call, std::string_view presentation_id) {
  auto presentation = gslides_get_presentation(call, presentation_id);
  if (!presentation) return std::unexpected(google_error_response(std::move(presentation.error())));
  GslidesDeck deck = gslides_parse_presentation(*presentation);
  {
    // A poisoned cache only loses the copy: the caller still gets the deck it asked for.
    auto cache = deck_cache().lock_ignoring_poison();
    cache->insert_or_assign(std::string(presentation_id), deck);
  }
  return deck;
}

std::optional<GslidesDeck> gslides_cached_deck(std::string_view presentation_id) {
  auto cache = deck_cache().lock_ignoring_poison();
  auto it = cache->find(presentation_id);
  if (it == cache->end()) return std::nullopt;
  return it->second;
}

}  // namespace pelnor::google
