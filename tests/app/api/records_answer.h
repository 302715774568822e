#pragma once
// What a record route answers to a body, as one line the tables compare: the finished record as
// compact JSON in declaration order, or the status and the refusal text after its lead-in
// ("422 window_label: invalid type: ..."). A lead-in that does not belong to the status shows
// as "WRONG LEAD-IN" so the case fails.
#include <string>
#include <string_view>

#include "api/request_records.h"
#include "base/json.h"

namespace pelnor::api::records_testing {

inline std::string record_answer(std::string_view record, std::string_view body) {
  const auto read = read_request_record(record, body);
  if (read) return base::json::write(request_record_json(*read));
  const std::string_view lead_in = read.error().status == 400 ? "Failed to parse the request body as JSON: "
                                   : read.error().status == 422
                                       ? "Failed to deserialize the JSON body into the target type: "
                                       : "";
  std::string_view text = read.error().text;
  if (!text.starts_with(lead_in)) return "WRONG LEAD-IN " + std::to_string(read.error().status) + " " + read.error().text;
  text.remove_prefix(lead_in.size());
  return std::to_string(read.error().status) + " " + std::string(text);
}

// One row of a table: the record the route reads, the body, and the answer.
struct RecordCase {
  std::string_view record;
  std::string body;
  std::string answer;
};

}  // namespace pelnor::api::records_testing
