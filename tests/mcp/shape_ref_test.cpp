// The readers of shape references and cell indices in slide edits.
#include <gtest/gtest.h>

#include "base/json.h"
#include "mcp/shape_ref.h"

namespace pelnor::mcp {
namespace {

using base::json::Json;

TEST(ShapeRefReaders, ReadsIdsAndNames) {
  constexpr std::string_view kRequired =
      "shape is required: the shape_id (number) or name (string) from inspect_presentation.";
  struct Case {
    const char* json;  // nullptr: absent
    std::optional<ShapeRef> ref;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"12", ShapeRef(12u), ""},
      {"0", ShapeRef(0u), ""},
      {"4294967298", ShapeRef(2u), ""},  // the low 32 bits
      {"\" +12 \"", ShapeRef(12u), ""},
      {"\"4294967295\"", ShapeRef(4294967295u), ""},
      {"\"4294967296\"", ShapeRef(std::string("4294967296")), ""},
      {"\"Title 1\"", ShapeRef(std::string("Title 1")), ""},
      {"\"\"", ShapeRef(std::string("")), ""},
      {"\" 7x\"", ShapeRef(std::string(" 7x")), ""},
      {"\"-3\"", ShapeRef(std::string("-3")), ""},
      {"-1", std::nullopt, "shape id must be a positive integer."},
      {"1.0", std::nullopt, "shape id must be a positive integer."},
      {"null", std::nullopt, kRequired},
      {"true", std::nullopt, kRequired},
      {"[1]", std::nullopt, kRequired},
      {"{}", std::nullopt, kRequired},
      {nullptr, std::nullopt, kRequired},
  };
  for (const auto& c : cases) {
    std::optional<Json> value;
    if (c.json) value = base::json::parse(c.json).value();
    const auto ref = shape_ref_parse(value ? &*value : nullptr);
    if (c.ref) {
      ASSERT_TRUE(ref.has_value()) << c.json;
      EXPECT_EQ(*ref, *c.ref) << c.json;
    } else {
      ASSERT_FALSE(ref.has_value()) << (c.json ? c.json : "absent");
      EXPECT_EQ(ref.error(), c.error);
    }
  }
  // `shape` decides whenever it is present, null included.
  EXPECT_EQ(json_shape_ref(base::json::parse(R"({"shape":null,"shape_id":3})").value()).error(), kRequired);
  EXPECT_EQ(json_shape_ref(base::json::parse(R"({"shape_id":3})").value()).value(), ShapeRef(3u));
  EXPECT_EQ(json_shape_ref(Json::array()).error(), kRequired);
  // Values built in code hold small integers as signed ones.
  const Json built(5);
  EXPECT_EQ(shape_ref_parse(&built).value(), ShapeRef(5u));
}

TEST(ShapeRefReaders, CellIndicesAndDefaults) {
  const Json op = base::json::parse(R"({"row":2,"column":1.5,"neg":-1})").value();
  EXPECT_EQ(cell_index_member(op, "row").value(), 2u);
  for (std::string_view name : {"column", "neg", "missing"}) {
    EXPECT_EQ(cell_index_member(op, name).error(),
              fmt::format("set_cell needs {}: a whole number, counted from 0 as inspect_presentation lists the cells "
                          "(r0, [0]).",
                          name));
  }
  EXPECT_EQ(default_shape_geometry_rect(), "rect");
}

}  // namespace
}  // namespace pelnor::mcp
