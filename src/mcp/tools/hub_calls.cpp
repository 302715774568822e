/*
 * Runs router tools for the Hub's own pages and reduces their JSON results to a text and an error
 * flag. The chart function builds on that: it has the tool write a PNG to a temporary file, reads
 * the file back, removes it, closes the chart and returns base64. The chart to close is known only
 * from the chart_ref line in the tool's text.
 */
#include "mcp/tools/hub_calls.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/text.h"
#include "mcp/hub_client.h"
#include "mcp/tools/router.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// 256 MiB, or 268,435,456 bytes: the most that is read back for one picture.
constexpr std::uint64_t kPictureCap = 256ull * 1024 * 1024;

// Gives the first matching line's value, or an empty string. The prefix is 11 characters long, so
// "chart_ref: abc" followed by a carriage return gives "abc".
std::string chart_ref_line(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = base::trim(line);
    if (line.starts_with("chart_ref: ")) return std::string(base::trim(line.substr(11)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace

HubToolResult hub_tool_result_of(const Json& result) {
  HubToolResult out;
  if (result.is_object()) {
    if (auto content = result.find("content"); content != result.end() && content->is_array()) {
      bool first = true;
      for (const Json& item : *content) {
        if (!item.is_object()) continue;
        auto text = item.find("text");
        if (text == item.end() || !text->is_string()) continue;
        // Tested by flag and not by an empty out.text, so an empty first item still counts: "" and
        // "b" join to a line feed and "b".
        if (!first) out.text += '\n';
        out.text += text->get_ref<const std::string&>();
        first = false;
      }
    }
    if (auto flag = result.find("isError"); flag != result.end()) out.is_error = flag->is_boolean() && flag->get<bool>();
  }
  return out;
}

base::Task<HubToolResult> mcp_call_tool_for_hub(base::Runtime& runtime, std::string name, Json arguments) {
  auto hub = hub_client_new(runtime);
  // hub stays in this coroutine's frame until the call is done, as the router works on a reference
  // to it.
  Json result = co_await mcp_call_tool(*hub, std::move(name), std::move(arguments));
  co_return hub_tool_result_of(result);
}

base::Task<base::Result<std::string>> mcp_create_and_export_chart_png(base::Runtime& runtime, Json chart) {
  if (!chart.is_object()) co_return base::Result<std::string>(base::fail("chart: an object with type, categories and series"));
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("halvestrom-chat-" + base::uuid_v4() + ".png");
  // Replaces a path the caller may have given; the random name keeps simultaneous calls apart.
  chart["file_path"] = file.string();
  chart.erase("surface");
  chart.erase("show");
  HubToolResult made = co_await mcp_call_tool_for_hub(runtime, "create_and_export_chart_png", std::move(chart));
  if (made.is_error) co_return base::Result<std::string>(base::fail(made.text));
  const std::string reference = chart_ref_line(made.text);
  // The file is read before it is removed, and a failed read is reported only after the removal
  // and the closing below, so neither is skipped because of it.
  auto bytes = base::read_file_bounded(file, kPictureCap);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  // The outcome of closing is ignored: the picture is already in memory and is still returned.
  if (!reference.empty()) {
    Json close = Json::object();
    close["chart_ref"] = reference;
    (void)co_await mcp_call_tool_for_hub(runtime, "close_chart", std::move(close));
  }
  if (!bytes) {
    co_return base::Result<std::string>(
        base::fail("The chart was built but its picture could not be read: " + base::errno_text(bytes.error())));
  }
  co_return base::Result<std::string>(base::base64_encode(*bytes));
}

}  // namespace pelnor::mcp::tools
