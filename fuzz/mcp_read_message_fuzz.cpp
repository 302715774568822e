// Fuzzes the adapter's message reader: any bytes, delivered in reads whose sizes the input
// chooses, are read as messages until the end of input or a fatal framing fault.
// Checks: nothing crashes or hangs; every message is valid UTF-8 or carries the parse error that
// answers it; a line message is not blank; a header body stays within the limit; the id read from
// a message despite its text's faults is none, a number or a string.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "base/text.h"
#include "mcp/transport.h"

namespace fuzz_mcp_read_message_fuzz {

// The first byte of the input sets the size of each read (1 to 256 bytes).
class FuzzSource final : public pelnor::mcp::ByteSource {
 public:
  FuzzSource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  base::Result<std::size_t> read(char* into, std::size_t n) override {
    const std::size_t take = std::min<std::size_t>({n, step_, bytes_.size()});
    bytes_.copy(into, take);
    bytes_.remove_prefix(take);
    return take;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

}  // namespace fuzz_mcp_read_message_fuzz

FUZZ_TARGET(mcp_read_message_fuzz) {
  using namespace fuzz_mcp_read_message_fuzz;
  if (size == 0) return 0;
  const std::size_t step = static_cast<std::size_t>(data[0]) + 1;
  FuzzSource source(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), step);
  pelnor::mcp::BufferedReader reader(source);
  for (int i = 0; i < 10'000; ++i) {
    auto message = pelnor::mcp::mcp_read_message(reader);
    if (!message || !*message) break;
    const auto& m = **message;
    if (m.framing_fault.empty() ? !base::is_valid_utf8(m.text) : !m.framing_fault.starts_with("Parse error: ")) {
      std::abort();
    }
    if (m.text.size() > pelnor::mcp::kMaxMessageBytes) std::abort();
    const base::json::Json id = pelnor::mcp::mcp_message_id_despite_text_fault(m.text);
    if (!id.is_null() && !id.is_string() && !id.is_number()) std::abort();
    if (m.framing == pelnor::mcp::MessageFraming::line && m.text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
