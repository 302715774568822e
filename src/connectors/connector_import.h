#pragma once
// MCP servers already set up in other AI assistants, offered for import as connectors: the
// scan of their configuration files (Cursor, Claude Desktop, Claude Code and Antigravity as
// strict JSON, ChatGPT/Codex as TOML), the marks of those the user already has, and the import
// of picked servers. Environment and header values stay inside the Hub: the page sees names.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"
#include "connectors/connector_kind.h"
#include "connectors/connector_store.h"
#include "connectors/connectors_state.h"

namespace pelnor::platform {
class AppHandle;
}

namespace pelnor::connectors {

struct ImportCandidate {
  std::string source;        // "cursor", "claude-desktop", "claude-code", "antigravity", "codex"
  std::string source_label;  // "Cursor", ...
  std::string name;
  ConnectorKind kind = ConnectorKind::stdio;
  std::optional<std::string> url;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> headers;
  bool already_added = false;
};

// Whether a command starts the Hub itself (its file name, without ".exe" and in any case, is
// "pelnor" or "halvestrom", or it mentions "halvestrom").
bool is_hub_command(const std::optional<std::string>& command);

// Every candidate below `home`, in the assistants' order; never fails.
std::vector<ImportCandidate> connectors_import_candidates_scan(const std::filesystem::path& home);
// The same below the user's home folder (empty without one).
std::vector<ImportCandidate> connectors_import_candidates_scan();

// A saved connector as a candidate is compared with it.
struct ConnectorMatchKey {
  std::optional<std::string> url;
  std::optional<std::string> command_line;
};
std::vector<ConnectorMatchKey> connectors_import_keys(const ConnectorStore& store);
// Byte-equal URLs, or byte-equal command lines.
void import_candidate_mark_added(std::vector<ImportCandidate>& candidates, const std::vector<ConnectorMatchKey>& keys);

// The ten keys the page sees, in order (no values of the environment or headers).
base::json::OrderedJson import_candidate_json(const ImportCandidate& candidate);
// The page command's answer: the scan, marked against connectors.json.
base::json::OrderedJson connectors_import_candidates();

struct ImportPick {
  std::string source;
  std::string name;
};
base::Result<ImportPick> json_read(base::json::Source& in, base::json::Tag<ImportPick>);

// Imports the picked servers; "Some servers were not imported. <name>: <refusal> ..." when the
// policy refused some (the others stay imported), or the failed save's text.
base::Task<base::Status> connectors_import(ConnectorsState& state, base::Runtime& rt, const platform::AppHandle& app,
                                           std::vector<ImportPick> picks);

}  // namespace pelnor::connectors
