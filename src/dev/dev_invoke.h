#pragma once
// The developer command dispatcher: thirty page commands run by name with JSON arguments. The
// arguments are read here, by the developer kinds and in table order; the bodies are the page
// commands' own, reached through a runner that the composition root installs (the command
// table sits above this folder).
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::dev {

// In dispatch order.
const std::array<std::string_view, 30>& dev_command_names();

// Runs the page command `name` with `args` (an object of what was read, camelCase keys): its
// JSON result (null for none) or its failure message.
using DevCommandRunner =
    std::function<base::Task<base::Result<base::json::Json>>(platform::AppHandle, std::string, base::json::Json)>;
void dev_command_runner_set(DevCommandRunner runner);

// The arguments of a known command as its body receives them, or the first failing
// argument's message. Not given optional arguments are left out.
base::Result<base::json::Json> dev_command_args(std::string_view name, const base::json::Json& args);

// An unknown name fails with the compact JSON text {"commands":[...30 names],"error":"<name> is
// not a dev command."}; a bad argument with its message; a body with its own message.
base::Task<base::Result<base::json::Json>> dev_invoke_run(platform::AppHandle app, std::string name,
                                                          base::json::Json args);

}  // namespace pelnor::dev
