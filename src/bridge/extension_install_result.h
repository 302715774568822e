#pragma once
// The outcome of installing the browser extension, as the install command answers it.
#include <string>

#include "base/json.h"

namespace pelnor::bridge {

struct ExtensionInstallResult {
  std::string path;  // the way taken: "none", "policy", "web_store" or "acceptance_profile"
  bool opened = false;  // this call wrote the policy, opened the store page or started the test browser
  bool operator==(const ExtensionInstallResult&) const = default;
};

// {"path","opened"}
base::json::OrderedJson extension_install_result_to_json(const ExtensionInstallResult& result);

}  // namespace pelnor::bridge
