#pragma once
// The hosts picture bytes may be fetched from, with the file's token when Google asks for it.
#include <string_view>

#include "google/google_endpoints.h"

namespace pelnor::google {

// True for https on one of the allowed domains or any sub-domain of one (a dot before it); plain
// http only for the test host. Addresses that do not parse are refused.
bool google_host_allowed(std::string_view url, const GoogleEndpoints& endpoints);

}  // namespace pelnor::google
