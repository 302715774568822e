#pragma once
// The page command that turns a short chart specification into the full chart data document:
// the chart is built and exported as a picture inside the Hub, and the document is read back
// from the picture's chart chunk.
#include <functional>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "commands/table.h"

namespace pelnor::commands {

// Builds the chart picture for a specification and gives it as base64 text, or a message.
using ChartPictureBuild = std::function<base::Task<base::Result<std::string>>(base::json::Json spec)>;

// The chart data document of the picture `build` makes for `spec`. Errors: "chart: an object
// with type, categories and series" (spec not an object; nothing is built), the build's text,
// "The chart picture could not be read: <decoder message>", the picture reader's text, "The
// chart picture carries no chart data." and the payload decoder's text.
base::Task<base::Result<base::json::Json>> slide_chart_from_spec(base::json::Json spec, const ChartPictureBuild& build);

void register_slide_chart_from_spec_command(CommandTable& table);

}  // namespace pelnor::commands
