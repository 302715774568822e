#pragma once
// Where the program keeps its data and how it names itself. Evaluation mode
// (HALVESTROM_EVAL exactly "1" with a non-empty HALVESTROM_HOME) moves every file of one
// instance into that one folder. The environment is read anew at every call.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/text.h"

namespace pelnor::app {

// The evaluation home (HALVESTROM_HOME, trimmed) when evaluation mode is on.
std::optional<std::filesystem::path> eval_home_override();

// HOME, else USERPROFILE (each trimmed, empty counts as unset); else
// "neither HOME nor USERPROFILE is set".
base::Result<std::filesystem::path> user_home_dir();

// The evaluation home itself, or ".pelnor" below the user's home.
base::Result<std::filesystem::path> product_home_dir();

// The evaluation home's "app-data", or $XDG_DATA_HOME/com.pelnor.app (an absolute
// XDG_DATA_HOME only), by default ~/.local/share/com.pelnor.app.
base::Result<std::filesystem::path> app_data_dir();

// The settings store file as the pages open it: "hv-store.json" (resolved by the settings
// store inside the app data folder), or its full path in evaluation mode.
std::string store_file_path();

// HALVESTROM_INSTANCE (trimmed) or else the evaluation home's folder name; only in
// evaluation mode.
std::optional<std::string> instance_name();

// "Pelnor", or "Pelnor (<instance name>)".
std::string product_display_name();

using base::percent_encode;

// Bodies of the page commands `store_file` (a JSON string) and `hub_instance_name`
// (a JSON string, or null).
nlohmann::json store_file();
nlohmann::json hub_instance_name();

}  // namespace pelnor::app
