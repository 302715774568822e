#pragma once
// The Hub's entry in a TOML configuration ("[mcp_servers.pelnor]"), edited as text: bytes the
// edit does not concern stay as they were (comments, blank lines, order, formatting). Every
// edited text is parsed again and must hold exactly the intended change, else nothing is
// given back. The TOML library stays inside this file's implementation.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

#include "base/result.h"

namespace pelnor::connectors {

struct TomlEditError {
  enum class Kind {
    parse,        // the text is no TOML document; `text` is the parser's message
    refused,      // the document's shape forbids the change ("mcp_servers must be a table.")
    unsupported,  // a form the editor does not rewrite (for example dotted keys)
  };
  Kind kind;
  std::string text;
};

// "pelnor" as the status reads it. `servers_table`: "mcp_servers" is a table (inline or not).
struct TomlEntryView {
  bool present = false;             // "mcp_servers" is a table holding "pelnor"
  bool is_table = false;            // that entry is a table
  std::optional<std::string> command;  // its "command" when that is a string
  bool args_exactly_mcp = false;    // its "args" is an array of exactly one string "--mcp"
};
std::expected<TomlEntryView, TomlEditError> toml_entry_view(std::string_view text);

// Writes the Hub's table: an own "pelnor" (its command names the product) is cut and a new
// table with `command` then `args = ["--mcp"]` placed after the last line of "mcp_servers";
// a foreign table keeps its place and its other keys, only `command` and `args` change.
std::expected<std::string, TomlEditError> toml_connect(std::string_view text, std::string_view executable);
// Removes "pelnor" from a "mcp_servers" table, own or foreign; an inline "mcp_servers" or a
// table without "pelnor" is given back unchanged.
std::expected<std::string, TomlEditError> toml_disconnect(std::string_view text);

// The entries of the top-level "mcp_servers" table (inline or not) in document order, each
// value as JSON (tables as objects, arrays, strings, numbers, booleans; dates and times as
// their TOML text). Nothing when the text does not parse or "mcp_servers" is no table.
std::optional<std::vector<std::pair<std::string, base::json::Json>>> toml_mcp_servers(std::string_view text);

// A TOML basic string, quotes included.
std::string toml_basic_string(std::string_view text);

}  // namespace pelnor::connectors
