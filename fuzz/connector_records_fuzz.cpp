// The connectors' outside data: connectors.json, the secrets document, event-stream answers
// and www-authenticate values.
// - Any bytes give a store or one message, never a crash; a store that reads writes back to a
//   text that reads as the same store (less the organisation's secrets, which are never written).
// - The same for the secrets document.
// - The event-stream and header readers never crash on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "connectors/connector_helpers.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_store.h"

using namespace pelnor::connectors;

FUZZ_TARGET(connector_records_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto store = base::json::read_text<ConnectorStore>(text)) {
    if (store->policy)
      for (auto& c : store->policy->connectors) {
        c.header_value.reset();
        c.oauth_client_secret.reset();
      }
    auto again = base::json::read_text<ConnectorStore>(connectors_store_text(*store));
    if (!again || *again != *store) std::abort();
  }
  if (auto secrets = connector_secrets_parse(text)) {
    auto again = connector_secrets_parse(connector_secrets_text(*secrets));
    if (!again || *again != *secrets) std::abort();
  }
  (void)sse_json_messages(text);
  (void)www_authenticate_resource_metadata(text);
  return 0;
}
