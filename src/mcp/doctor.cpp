#include "mcp/doctor.h"

#include <cstdio>

namespace pelnor::mcp {

base::Task<bool> mcp_doctor_report(bool json, bool /*setup*/) {
  if (json) {
    std::fputs("{\"ok\":false,\"checks\":[]}\n", stdout);
  } else {
    std::fputs("Pelnor status: no checks available in this build.\n", stdout);
  }
  std::fflush(stdout);
  co_return false;
}

}  // namespace pelnor::mcp
