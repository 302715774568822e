#pragma once
// How a connector signs in, and how it is reached.
#include <string_view>

#include "base/json_record.h"

namespace pelnor::connectors {

enum class ConnectorAuthKind { none, header, oauth };
enum class ConnectorKind { http, stdio };

std::string_view connector_auth_kind_name(ConnectorAuthKind kind);  // "none", "header", "oauth"
std::string_view connector_kind_name(ConnectorKind kind);           // "http", "stdio"

// The variant name as a JSON string ("http"), or an object whose only key is the name with
// the value null ({"http": null}).
base::Result<ConnectorAuthKind> json_read(base::json::Source& in, base::json::Tag<ConnectorAuthKind>);
base::Result<ConnectorKind> json_read(base::json::Source& in, base::json::Tag<ConnectorKind>);

}  // namespace pelnor::connectors
