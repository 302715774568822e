#include "bridge/extension_install_result.h"

namespace pelnor::bridge {

base::json::OrderedJson extension_install_result_to_json(const ExtensionInstallResult& result) {
  base::json::OrderedJson out = base::json::OrderedJson::object();
  out["path"] = result.path;
  out["opened"] = result.opened;
  return out;
}

}  // namespace pelnor::bridge
