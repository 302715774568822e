#pragma once
// What the Hub's local API and the adapter agree on beyond the routes themselves: the largest
// request body the Hub takes, the form of a refusal (a request that cannot be done as asked,
// as opposed to a fault of the Hub) and the answer of a request that a stop kept from being done. Both sides read these constants, so they cannot drift apart.
#include <cstddef>
#include <string_view>

namespace pelnor::mcp {

// Every request body is held whole and capped at this many bytes (2 MiB).
inline constexpr std::size_t kHubBodyCap = 2 * 1024 * 1024;

// A refusal is answered with this status and the JSON body {"refused": <why, and what to do>};
// the adapter shows it as "refused: <why, and what to do>".
inline constexpr int kRefusalStatus = 422;
inline constexpr std::string_view kRefusalMember = "refused";

// How every answer begins of a request that the Hub's stop kept from being carried out (503):
// one that arrived after the stop began, or a write the stop called off before it replaced its
// file. The adapter reads either as "not written".
inline constexpr std::string_view kHubStoppingText = "the Hub is stopping; ";

}  // namespace pelnor::mcp
