#pragma once
// connectors.json: the user's connectors, their choices about the organisation's connectors and
// the organisation policy last received; the merged connector list, the policy check and ids.
// The file holds no secret values (those are in connector_secrets.h).
//
// Reading is strict: a key given twice, a value of the wrong type, a missing required key or a
// leading byte-order mark makes the whole file unreadable. An unreadable file is kept aside
// ("connectors.json.unreadable-<ms>") before anything replaces it; a file whose place cannot be
// read at all (permission, I/O error) is never overwritten in that run.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "connectors/connector_kind.h"
#include "connectors/connector_prefs.h"

namespace pelnor::connectors {

struct StoredConnector {
  std::string id;
  std::string name;
  ConnectorKind kind = ConnectorKind::http;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::vector<std::string> env_keys;
  std::optional<std::string> url;
  ConnectorAuthKind auth = ConnectorAuthKind::none;
  std::optional<std::string> header_name;
  std::optional<std::string> oauth_client_id;
  std::optional<std::string> imported_from;
  ConnectorPrefs prefs;
  bool operator==(const StoredConnector&) const = default;
};

struct OrgConnector {
  std::uint64_t id = 0;
  std::string name;
  std::string url;
  ConnectorAuthKind auth = ConnectorAuthKind::none;
  std::optional<std::string> header_name;
  // Only in a policy just received from the account service: never written to the file.
  std::optional<std::string> header_value;
  std::optional<std::string> oauth_client_id;
  std::optional<std::string> oauth_client_secret;
  bool required = false;
  bool operator==(const OrgConnector&) const = default;
};

struct ConnectorPolicy {
  bool allow_custom = true;
  bool allow_local = true;
  std::vector<std::string> allowlist;
  std::vector<OrgConnector> connectors;
  bool managed = false;
  bool operator==(const ConnectorPolicy&) const = default;
};

// The open policy: everything allowed, no organisation connectors.
ConnectorPolicy connector_policy_open();

struct ConnectorStore {
  std::vector<StoredConnector> connectors;
  std::map<std::string, ConnectorPrefs> org_prefs;
  std::optional<ConnectorPolicy> policy;
  bool operator==(const ConnectorStore&) const = default;
};

base::Result<StoredConnector> json_read(base::json::Source& in, base::json::Tag<StoredConnector>);
base::Result<OrgConnector> json_read(base::json::Source& in, base::json::Tag<OrgConnector>);
base::Result<ConnectorPolicy> json_read(base::json::Source& in, base::json::Tag<ConnectorPolicy>);
base::Result<ConnectorStore> json_read(base::json::Source& in, base::json::Tag<ConnectorStore>);

// The file's text: two-space indented, keys in record order, nulls written, no final line feed.
std::string connectors_store_text(const ConnectorStore& store);
// A policy as the file keeps it (no header values, no client secrets).
base::json::OrderedJson connector_policy_to_json(const ConnectorPolicy& policy);

// "connectors.json" in the app data folder.
base::Result<std::filesystem::path> connectors_store_path();
// Never fails: a missing folder or file gives the empty store; an unreadable file is kept
// aside and gives the empty store.
ConnectorStore connectors_store_load();
// "Could not save connectors: <reason>"; a folder that cannot be made gives its reason alone.
base::Status connectors_store_save(const ConnectorStore& store);

// One connector of the merged list (organisation connectors first).
struct ConnectorEntry {
  std::string id;
  std::string name;
  ConnectorKind kind = ConnectorKind::http;
  std::optional<std::string> url;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::vector<std::string> env_keys;
  ConnectorAuthKind auth = ConnectorAuthKind::none;
  std::optional<std::string> header_name;
  std::optional<std::string> header_value;  // the organisation's
  // (client id, optional client secret)
  std::optional<std::pair<std::string, std::optional<std::string>>> oauth_client;
  std::optional<std::string> imported_from;
  bool enabled = true;
  std::vector<std::string> disabled_tools;
  std::vector<std::string> always_allow;
  bool org = false;
  bool required = false;
  bool operator==(const ConnectorEntry&) const = default;
};
// Aliases elsewhere: `connectors_list_all`, `ResolvedConnector`.
std::vector<ConnectorEntry> connectors_all(const ConnectorStore& store, const ConnectorPolicy& policy);

// "u-" and ten lower-case hex digits of a fresh random UUID.
std::string connector_new_id();
// "org-17"
std::string connector_org_id(std::uint64_t id);

std::string connector_command_line(const std::optional<std::string>& command, const std::vector<std::string>& args);
std::optional<std::string> text_trimmed_or_none(const std::optional<std::string>& text);

// Whether one allowlist pattern admits a user connector. HTTP connectors are matched on the URL
// as the parser serialises it (none for a URL that does not parse or carries user information),
// and a "*" never runs across the end of the host and port; command lines as written.
bool connector_allowlist_matches(std::string_view pattern, bool stdio, const std::optional<std::string>& url,
                                 const std::optional<std::string>& command, const std::vector<std::string>& args);
// The refusal text, or nothing when the policy allows that user connector.
std::optional<std::string> connector_policy_refusal(const ConnectorPolicy& policy, bool stdio,
                                                    const std::optional<std::string>& url,
                                                    const std::optional<std::string>& command,
                                                    const std::vector<std::string>& args);
std::optional<std::string> connector_policy_refusal(const ConnectorPolicy& policy, const ConnectorEntry& entry);

}  // namespace pelnor::connectors
