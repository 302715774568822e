#pragma once
// Charts that presentation and document edits insert from a create_chart description: each is
// built for real in a hidden Hub chart window with the target's chart defaults and brand style,
// its whole chart data is read back and checked against what was asked for, the window is
// closed, and the description is replaced by that chart data. The writers then only ever get
// complete chart data.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "mcp/hub_client.h"
#include "mcp/tools/target_chart_defaults.h"

namespace pelnor::mcp::tools {

// The operations whose "op" is exactly "insert_chart", in order, as pointers into `ops` so
// that the caller can rewrite them in place.
std::vector<base::json::Json*> insert_chart_ops(std::span<base::json::Json> ops);

// The members in ascending byte order (a copy; the set is left as it is).
std::vector<std::string> label_set_to_list(const std::set<std::string>& labels);

// `edits` (an array) with every insert_chart op that holds "chart" given "chart_data" in its
// place; everything else as it was. The charts are built one at a time, each window closed
// before the next is made; the first failure ends the run with its message, which names the
// edit by its position in `edits` ("edits[<k>] insert_chart: ..."), except a failed data read,
// whose text comes back as the chart operation gave it. A list without such ops comes back
// at once, without a request.
base::Task<base::Result<base::json::Json>> tool_build_chart_data_for_edit(base::json::Json edits, HubClient& hub,
                                                                          TargetChartDefaults defaults,
                                                                          std::uint16_t port);

// The same for edits that stand each on their own: a chart that cannot be built fails only its
// edit (its message under the edit's position, without the "edits[<k>] " head), and the run
// goes on with the next edit. What the building of an edit's charts warned of (a total drawn
// otherwise than its cell holds, what a chart keeps but does not draw) is kept under its
// position, as create_chart says it.
struct ChartEditsBuilt {
  base::json::Json edits;
  std::map<std::size_t, std::string> failed;
  std::map<std::size_t, std::vector<std::string>> warnings;
};
base::Task<ChartEditsBuilt> tool_build_chart_data_per_edit(base::json::Json edits, HubClient& hub,
                                                           TargetChartDefaults defaults, std::uint16_t port);

}  // namespace pelnor::mcp::tools
