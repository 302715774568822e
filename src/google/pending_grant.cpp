/*
 * Writes a pending grant as ordered JSON, the id first; a kind other than picker becomes
 * "connect".
 */
#include "google/pending_grant.h"

namespace pelnor::google {

base::json::OrderedJson pending_grant_to_json(const PendingGrant& grant) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["presentation_id"] = grant.presentation_id;
  out["kind"] = grant.kind == GrantKind::picker ? "picker" : "connect";
  return out;
}

}  // namespace pelnor::google
