#pragma once
// The rules that say who controls Chrome's extension install policy: reading the registry tool's
// output, recognising the product's own force-install entry, reading cloud management from
// Chrome's "Local State", and the classification that puts them together.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace pelnor::bridge {

enum class ChromeManagement { unmanaged, managed_by_other, managed_by_hub };

// "unmanaged", "managed_by_other", "managed_by_hub".
std::string_view chrome_management_name(ChromeManagement management);

// The REG_SZ values of one "reg query" output, in its order: each line (a carriage return
// before its line feed dropped) trimmed; of the lines holding "REG_SZ", the text after the
// first one, trimmed; empty results left out.
std::vector<std::string> chrome_policy_values_parse(std::string_view output);

// "<web store id>;<web store update address>", the entry the Hub writes.
std::string chrome_force_install_entry();

// Whether a force-install value is the product's own: split at its first ";", the part before
// (trimmed) equals the web store build's id in any ASCII case, the part after (trimmed) equals
// the web store's update address byte for byte.
bool chrome_force_list_entry_is_ours(std::string_view entry);

// Whether a parsed Local State shows cloud management: "/management/platform/enterprise_managed"
// is true, or "/browser/cloud_management/enrollment_token" or ".../dm_token" is a string that is
// not blank; members of other kinds count as absent.
bool chrome_local_state_managed(const base::json::Json& local_state);

// Cloud management, then any non-blank block-list value, then the non-blank force-install values:
// one not ours is managed_by_other; some, all ours, managed_by_hub; none, unmanaged.
ChromeManagement chrome_management_classify(bool cloud_managed, std::span<const std::string> block_list,
                                            std::span<const std::string> force_list);

}  // namespace pelnor::bridge
