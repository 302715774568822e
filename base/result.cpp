/*
 * Ends the process after a failed BASE_MUST, logging first because std::abort does not return.
 */
#include "base/result.h"

#include <cstdlib>

#include "base/log.h"

namespace base::detail {

void must_failed(std::string_view expression, std::string_view error, const char* file, int line) {
  logf("base", "{}:{}: {} cannot fail, but did: {}", file, line, expression, error);
  std::abort();
}

}  // namespace base::detail
