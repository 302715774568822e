#pragma once
// The tools/call router against the fake Hub: the chart tools' fixture plus whole tool calls
// and readers of their results.
#include <regex>

#include "mcp/tools/router.h"
#include "tests/mcp/chart_tools_fixture.h"
#include "testing/files.h"

namespace pelnor::mcp::tools::test {

class RouterFixture : public ChartToolsFixture {
 protected:
  Json route(std::string name, Json arguments = Json::object()) {
    return rt_.block_on(mcp_call_tool(*client_, std::move(name), std::move(arguments)));
  }
  Json route(std::string name, const char* arguments) { return route(std::move(name), parse(arguments)); }

  static std::string text(const Json& result) {
    for (const Json& part : result["content"]) {
      if (part["type"] == "text") return part["text"].get<std::string>();
    }
    return {};
  }
  // The text without its "\nduration_ms: <n>" line, which must be there.
  static std::string unstamped(const Json& result) {
    const std::string t = text(result);
    std::smatch m;
    static const std::regex stamp("^([\\s\\S]*)\\nduration_ms: [0-9]+$");
    if (!std::regex_match(t, m, stamp)) {
      ADD_FAILURE() << "no duration line in: " << t;
      return t;
    }
    return m[1].str();
  }
  static std::size_t images(const Json& result) {
    std::size_t n = 0;
    for (const Json& part : result["content"]) n += part["type"] == "image";
    return n;
  }
  // A file that starts like a PNG, so results may attach it.
  std::string png(const std::string& name) {
    const std::filesystem::path path = home_.home() / name;
    testing::write_bytes(path, std::string("\x89PNG\r\n\x1a\n", 8) + name);
    return path.string();
  }
};

}  // namespace pelnor::mcp::tools::test
