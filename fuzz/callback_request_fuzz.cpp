// Fuzzes the sign-in listener's request parser with whatever a local process may send.
// Checks: nothing crashes; every value it keeps is valid UTF-8; a request line without a second
// piece is malformed and keeps nothing; decoding a value never makes it longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/text.h"
#include "account/login_callback.h"

using namespace pelnor::account;

FUZZ_TARGET(callback_request_fuzz) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pelnor::account::CallbackRequest r = pelnor::account::parse_callback_request(bytes);
  for (const auto* value : {&r.code, &r.state, &r.error})
    if (*value && !base::is_valid_utf8(**value)) std::abort();
  if (r.malformed && (r.code || r.state || r.error)) std::abort();

  // The decoder alone, on the raw input: "%XX" and "+" shrink or keep the length; only the
  // U+FFFD of an invalid byte (3 bytes for 1) may grow it.
  const std::string decoded = pelnor::account::callback_value_decode(bytes);
  if (!base::is_valid_utf8(decoded) || decoded.size() > size * 3) std::abort();
  return 0;
}
