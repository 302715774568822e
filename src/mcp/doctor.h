#pragma once
// The read-only status report: can an assistant reach the Hub?
#include "base/async.h"

namespace pelnor::mcp {

// Prints the report (as JSON with `json`) and gives the verdict. The report's checks arrive
// with the adapter's diagnostics; until then the verdict is false.
base::Task<bool> mcp_doctor_report(bool json, bool setup);

}  // namespace pelnor::mcp
