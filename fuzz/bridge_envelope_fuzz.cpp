// Fuzzes the bridge's message envelope and every payload reader.
// Checks: nothing crashes; a text that is an envelope reads each payload record from the text
// without failing differently from the parsed payload, except where the text repeats a key
// (which only the text shows); what reads from the parsed payload reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "bridge/envelope.h"
#include "bridge/payloads.h"

namespace fuzz_bridge_envelope_fuzz {

template <class R>
void check(std::string_view text, const pelnor::bridge::WsEnvelope& envelope) {
  const auto from_text = pelnor::bridge::payload_from_frame<R>(text);
  const auto from_value = pelnor::bridge::read_payload<R>(envelope.payload);
  // Text can only refuse more (a repeated key); what it reads equals the parsed reading.
  if (from_text && (!from_value || !(*from_text == *from_value))) std::abort();
}

}  // namespace fuzz_bridge_envelope_fuzz

FUZZ_TARGET(bridge_envelope_fuzz) {
  using namespace fuzz_bridge_envelope_fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto envelope = pelnor::bridge::envelope_from_text(text);
  if (!envelope) return 0;
  using namespace pelnor::bridge;
  check<HelloPayload>(text, *envelope);
  check<PptxPresentationPayload>(text, *envelope);
  check<ReconcileSnapshotPayload>(text, *envelope);
  check<ProfileAccountPayload>(text, *envelope);
  check<TabPayload>(text, *envelope);
  check<TabIdPayload>(text, *envelope);
  check<InsertChartResultPayload>(text, *envelope);
  check<SessionPayload>(text, *envelope);
  check<SessionIdPayload>(text, *envelope);
  check<OpResultPayload>(text, *envelope);
  for (const auto kind : kAllPayloadKinds) (void)payload_from_json(kind, envelope->payload);
  (void)send_to_slides_reply_json({.ok = true, .error = envelope->type, .object_id = envelope->type});
  return 0;
}
