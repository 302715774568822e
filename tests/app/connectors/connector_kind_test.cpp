// Connector kinds read from command arguments.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "connectors/connector_kind.h"

using namespace pelnor::connectors;

namespace pelnor {
namespace {

using base::json::Json;

// A kind may be written as a plain string or as an object with the name as its single key and null
// as its value. Both forms read the same from text and from a parsed value.
TEST(ConnectorKindReader, VariantNames) {
  using connectors::ConnectorAuthKind;
  using connectors::ConnectorKind;
  EXPECT_EQ(*base::json::read_text<ConnectorKind>(R"("http")"), ConnectorKind::http);
  EXPECT_EQ(*base::json::read_text<ConnectorKind>(R"( { "stdio" : null } )"), ConnectorKind::stdio);
  EXPECT_EQ(*base::json::read_text<ConnectorAuthKind>(R"("oauth")"), ConnectorAuthKind::oauth);
  EXPECT_EQ(*base::json::read_value<ConnectorKind>(Json::parse(R"({"http":null})")), ConnectorKind::http);
  struct Case {
    std::string text;
    std::string message;
  };
  // Names match exactly, without trimming or case folding. The column is where the reader stood
  // when it failed: "HTTP" with its quotes is six characters, and true ends at column 12 of the
  // object.
  const Case kind_cases[] = {
      {R"("HTTP")", "unknown variant `HTTP`, expected `http` or `stdio` at line 1 column 6"},
      {R"(" http")", "unknown variant ` http`, expected `http` or `stdio` at line 1 column 7"},
      {R"(1)", "invalid type: integer `1`, expected variant identifier at line 1 column 1"},
      {R"({"http":true})", "invalid type: boolean `true`, expected null at line 1 column 12"},
  };
  for (const auto& c : kind_cases) EXPECT_EQ(base::json::read_text<ConnectorKind>(c.text).error(), c.message) << c.text;
  // With three choices the message says "one of" and lists them, where two are joined by "or".
  EXPECT_EQ(base::json::read_text<ConnectorAuthKind>(R"("basic")").error(),
            "unknown variant `basic`, expected one of `none`, `header`, `oauth` at line 1 column 7");
  EXPECT_EQ(connectors::connector_kind_name(ConnectorKind::stdio), "stdio");
  EXPECT_EQ(connectors::connector_auth_kind_name(ConnectorAuthKind::header), "header");
}

}  // namespace
}  // namespace pelnor
