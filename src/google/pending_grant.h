#pragma once
// A Google Slides deck waiting for the user to give the Hub access: answered by the pending
// grants command and sent as the payload of "gslides-grant-needed".
#include <string>

#include "base/json.h"

namespace pelnor::google {

enum class GrantKind {
  picker,   // given by choosing the file in Google's file picker
  connect,  // Google has to be connected again
};

struct PendingGrant {
  std::string presentation_id;
  GrantKind kind = GrantKind::picker;
  bool operator==(const PendingGrant&) const = default;
};

// {"presentation_id": ..., "kind": "picker" | "connect"}
base::json::OrderedJson pending_grant_to_json(const PendingGrant& grant);

}  // namespace pelnor::google
