/*
 * Builds an organization connector or a set of OAuth tokens from the few values a test cares
 * about, leaving the other fields at their defaults so that whole records can be compared.
 */
#pragma once
// Small records for connector tests.
#include <cstdint>
#include <string>

#include "connectors/connector_secrets.h"
#include "connectors/connector_store.h"

namespace pelnor::connectors_test {

inline connectors::OrgConnector org_connector(std::uint64_t id, std::string name, std::string url, bool required = false) {
  connectors::OrgConnector c;
  c.id = id;
  c.name = std::move(name);
  c.url = std::move(url);
  c.required = required;
  return c;
}

inline connectors::OAuthTokens access_only(std::string access_token) {
  connectors::OAuthTokens t;
  t.access_token = std::move(access_token);
  return t;
}

}  // namespace pelnor::connectors_test
