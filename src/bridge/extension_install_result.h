#pragma once
// The outcome of installing the browser extension, as the install command answers it.
#include <string>

#include "base/json.h"

namespace pelnor::bridge {

struct ExtensionInstallResult {
  std::string path;  // where the unpacked extension was written
  bool opened = false;
  bool operator==(const ExtensionInstallResult&) const = default;
};

// {"path","opened"}
base::json::OrderedJson extension_install_result_to_json(const ExtensionInstallResult& result);

}  // namespace pelnor::bridge
