// The body readers of the local API's record routes: the first byte chooses the record, the
// rest is the body. Checks: nothing crashes or recurses without bound; a refusal is a 400 or a
// 422 with its lead-in; a record that reads, written back as an object, reads again into the
// same record (CreateBody aside: its `rest` has no key of its own in the body).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_target.h"
#include "api/request_records.h"
#include "base/json.h"
#include "fuzz/fuzz_reader.h"

namespace fuzz_request_records_fuzz {

template <size_t... I>
std::string_view record_name(size_t index, std::index_sequence<I...>) {
  std::string_view names[] = {std::variant_alternative_t<I, pelnor::api::RequestRecord>::kName...};
  return names[index % sizeof...(I)];
}

}  // namespace fuzz_request_records_fuzz

FUZZ_TARGET(request_records_fuzz) {
  using namespace fuzz_request_records_fuzz;
  FuzzReader in(data, size);
  const std::string_view record =
      record_name(in.byte(), std::make_index_sequence<std::variant_size_v<pelnor::api::RequestRecord>>());
  const std::string_view body = in.rest();
  const auto read = pelnor::api::read_request_record(record, body);
  if (!read) {
    const auto& refusal = read.error();
    if (refusal.status == 400) {
      if (!refusal.text.starts_with("Failed to parse the request body as JSON: ")) std::abort();
    } else if (refusal.status == 422) {
      if (!refusal.text.starts_with("Failed to deserialize the JSON body into the target type: ")) std::abort();
    } else {
      std::abort();
    }
    return 0;
  }
  if (pelnor::api::request_record_name(*read) != record) std::abort();
  if (record == pelnor::api::CreateBody::kName) return 0;
  const std::string written = base::json::write(pelnor::api::request_record_json(*read));
  const auto again = pelnor::api::read_request_record(record, written);
  if (!again || base::json::write(pelnor::api::request_record_json(*again)) != written) std::abort();
  return 0;
}
