#pragma once
// The report of one chart operation the Hub answered: a reading operation's details as pretty
// JSON, an editing operation's lines ("chart_ref: ", "status: ", notes, "ready: ", sizes,
// ids, text boxes, warnings, annotations, "details_json: "), and the facts behind them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

// check_chart, get_chart_data, get_chart_state, get_chart_layout, explain_label_placement.
bool chart_op_is_read(std::string_view op);

// What an editing report says, taken from the reply itself (each text cut at its first line
// break), so that summaries never read facts out of report text.
struct ChartOpFacts {
  enum class Status { applied, partially_applied, skipped };
  Status status = Status::applied;
  std::optional<std::string> reason;  // only when skipped
  std::optional<std::string> id;
  std::optional<bool> ready;
  std::vector<std::string> warnings;  // the non-empty ones
};

struct ChartOpReply {
  ChartToolOutcome outcome;
  std::optional<ChartOpFacts> facts;  // whenever the Hub answered and the outcome is no error
};

// The report of one answered operation; `args` are the operation's arguments as sent.
ChartOpReply chart_op_report(std::string_view op, std::string_view chart_ref, const base::json::Json& args,
                             const base::json::Json& reply);

// `text` in double quotes: \" \\ \t \r \n \0, other non-printable characters as \u{hex}.
std::string chart_op_quote_text(std::string_view text);

}  // namespace pelnor::mcp::tools
