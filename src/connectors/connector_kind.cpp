#include "connectors/connector_kind.h"

namespace pelnor::connectors {

namespace {
constexpr base::json::Variants<ConnectorAuthKind, 3> kAuthKinds{{{
    {"none", ConnectorAuthKind::none},
    {"header", ConnectorAuthKind::header},
    {"oauth", ConnectorAuthKind::oauth},
}}};
constexpr base::json::Variants<ConnectorKind, 2> kKinds{{{
    {"http", ConnectorKind::http},
    {"stdio", ConnectorKind::stdio},
}}};
}  // namespace

std::string_view connector_auth_kind_name(ConnectorAuthKind kind) { return kAuthKinds.name_of(kind); }
std::string_view connector_kind_name(ConnectorKind kind) { return kKinds.name_of(kind); }

base::Result<ConnectorAuthKind> json_read(base::json::Source& in, base::json::Tag<ConnectorAuthKind>) {
  return kAuthKinds.read(in, /*allow_unit_object=*/true);
}

base::Result<ConnectorKind> json_read(base::json::Source& in, base::json::Tag<ConnectorKind>) {
  return kKinds.read(in, /*allow_unit_object=*/true);
}

}  // namespace pelnor::connectors
