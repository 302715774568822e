// Records are built with designated initializers that leave their optional fields out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "bridge/envelope.h"
#include "bridge/payloads.h"

namespace pelnor::bridge {
namespace {

using base::json::Json;

// For valid JSON only, since the result is dereferenced unchecked. Texts that are meant to fail
// parsing go through envelope_from_text or payload_from_frame instead.
Json parse(std::string_view text) { return *base::json::parse(text); }

// Each case: a record kind, a payload text, and the error it gives (empty: it reads).
struct ReadCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  PayloadKind kind;
  const char* payload;
  // Compared as a whole, so a change in the reader's wording shows up here.
  const char* error;
};

class BridgePayloadRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BridgePayloadRead, ReadsOrRefusesWithTheReadersMessage) {
  const auto& c = GetParam();
  // The kind picks the record type at run time; the tests further down name the type at compile
  // time with read_payload.
  const auto read = payload_from_json(c.kind, parse(c.payload));
  if (std::string_view(c.error).empty()) {
    // The streamed part is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    EXPECT_TRUE(read.has_value()) << read.error();
  } else {
    // Must be an ASSERT: the next line asks for the error, which exists only after a refusal.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

// The rows come in pairs around each limit. An u32 takes 4294967295 and refuses 4294967296, and
// 4.0 is refused although it is whole. A field that may be left out does not therefore accept
// null: "complete" and "tabs" refuse it, while "slideId" and "account" take it. The array form of
// hello may stop after its three required texts; two are too few and ten exceed the nine fields.
// An error inside a list is reported by the inner record's message, without the element's index.
INSTANTIATE_TEST_SUITE_P(
    Cases, BridgePayloadRead,
    ::testing::Values(
        ReadCase{"hello_minimal", PayloadKind::hello, R"({"token":"t","bridgeId":"b"})", ""},
        ReadCase{"hello_version_float", PayloadKind::hello, R"({"token":"t","bridgeId":"b","protocolVersion":4.0})",
                 "invalid type: floating point `4.0`, expected u32"},
        ReadCase{"hello_version_negative", PayloadKind::hello, R"({"token":"t","bridgeId":"b","protocolVersion":-1})",
                 "invalid value: integer `-1`, expected u32"},
        ReadCase{"hello_version_too_big", PayloadKind::hello,
                 R"({"token":"t","bridgeId":"b","protocolVersion":4294967296})",
                 "invalid value: integer `4294967296`, expected u32"},
        ReadCase{"hello_version_max", PayloadKind::hello, R"({"token":"t","bridgeId":"b","protocolVersion":4294967295})",
                 ""},
        ReadCase{"hello_version_null", PayloadKind::hello, R"({"token":"t","bridgeId":"b","protocolVersion":null})",
                 "invalid type: null, expected u32"},
        ReadCase{"hello_missing_both_names_token", PayloadKind::hello, R"({"protocolVersion":4})",
                 "missing field `token`"},
        ReadCase{"hello_token_null", PayloadKind::hello, R"({"token":null,"bridgeId":"b"})",
                 "invalid type: null, expected a string"},
        ReadCase{"hello_three_texts", PayloadKind::hello, R"(["v","t","b"])", ""},
        ReadCase{"hello_two_texts", PayloadKind::hello, R"(["v","t"])",
                 "invalid length 2, expected struct HelloPayload with 9 elements"},
        ReadCase{"hello_ten_values", PayloadKind::hello, R"(["v","t","b",4,null,null,null,null,null,null])",
                 "invalid length 10, expected fewer elements in array"},
        ReadCase{"hello_unknown_keys_skipped", PayloadKind::hello,
                 R"({"token":"t","x":{"a":[1,2]},"bridgeId":"b","y":null})", ""},
        ReadCase{"tab_string_payload", PayloadKind::tab, R"("x")", "invalid type: string \"x\", expected struct TabPayload"},
        ReadCase{"tab_id_string", PayloadKind::tab, R"({"tabId":"7","presentationId":"p"})",
                 "invalid type: string \"7\", expected i64"},
        ReadCase{"tab_id_fraction", PayloadKind::tab, R"({"tabId":1.5,"presentationId":"p"})",
                 "invalid type: floating point `1.5`, expected i64"},
        ReadCase{"tab_negative_and_null_slide", PayloadKind::tab, R"({"tabId":-5,"presentationId":"p","slideId":null})",
                 ""},
        ReadCase{"tab_without_presentation", PayloadKind::tab, R"({"tabId":7})", "missing field `presentationId`"},
        ReadCase{"empty_session", PayloadKind::session, "{}", ""},
        ReadCase{"empty_presentation", PayloadKind::pptx_presentation, "{}", ""},
        ReadCase{"empty_account", PayloadKind::profile_account, "{}", ""},
        ReadCase{"empty_session_id", PayloadKind::session_id, "{}", "missing field `sessionId`"},
        ReadCase{"empty_tab_id", PayloadKind::tab_id, "{}", "missing field `tabId`"},
        ReadCase{"empty_insert_result", PayloadKind::insert_chart_result, "{}", "missing field `requestId`"},
        ReadCase{"op_result_without_ok", PayloadKind::op_result, R"({"requestId":"r","error":"e"})",
                 "missing field `ok`"},
        ReadCase{"session_revision_negative", PayloadKind::session, R"({"revision":-1})",
                 "invalid value: integer `-1`, expected u64"},
        ReadCase{"snapshot_minimal", PayloadKind::reconcile_snapshot, R"({"hubEpoch":"e","nonce":"n","account":null})",
                 ""},
        ReadCase{"snapshot_tabs_null", PayloadKind::reconcile_snapshot, R"({"hubEpoch":"e","nonce":"n","tabs":null})",
                 "invalid type: null, expected a sequence"},
        ReadCase{"snapshot_complete_null", PayloadKind::reconcile_snapshot,
                 R"({"hubEpoch":"e","nonce":"n","complete":null})", "invalid type: null, expected a boolean"},
        ReadCase{"snapshot_bad_second_tab", PayloadKind::reconcile_snapshot,
                 R"({"hubEpoch":"e","nonce":"n","tabs":[{"tabId":1,"presentationId":"p"},{"tabId":2}]})",
                 "missing field `presentationId`"},
        ReadCase{"snapshot_bad_session", PayloadKind::reconcile_snapshot,
                 R"({"hubEpoch":"e","nonce":"n","sessions":[{},{"tabId":"x"}]})",
                 "invalid type: string \"x\", expected i64"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgePayloadFields, DefaultsNoneAndFreeValuesAreKept) {
  // By position: the extension version comes first, then the token and the bridge id.
  const auto hello = read_payload<HelloPayload>(parse(R"(["v","t","b"])"));
  ASSERT_TRUE(hello);
  // Comparing the whole record also shows that the six fields left out keep their defaults.
  EXPECT_EQ(*hello, (HelloPayload{.extension_version = "v", .token = "t", .bridge_id = "b"}));

  // Only the epoch and the nonce are required. Lists left out read as empty, and a snapshot that
  // does not say it is complete counts as incomplete.
  const auto snapshot = read_payload<ReconcileSnapshotPayload>(parse(R"({"hubEpoch":"e","nonce":"n"})"));
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->tabs.empty() && snapshot->sessions.empty());
  EXPECT_FALSE(snapshot->complete);
  EXPECT_FALSE(snapshot->account);

  const auto tab = read_payload<TabPayload>(parse(R"({"tabId":7,"presentationId":"p","isActive":null,"x":[1]})"));
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->tab_id, 7);
  // An explicit null is accepted for this field and tests as false, like a field left out; the
  // unknown key "x" does no harm.
  EXPECT_FALSE(tab->is_active);

  const auto op = read_payload<OpResultPayload>(
      parse(R"({"requestId":"r","ok":false,"details":null,"resize":{"width":3,"b":{"c":1}}})"));
  ASSERT_TRUE(op);
  // A null here means no details, not details that hold a JSON null.
  EXPECT_FALSE(op->details);
  // A free-form value is kept as it came, nested objects included, without being checked against a
  // record.
  EXPECT_EQ(*op->resize, parse(R"({"width":3,"b":{"c":1}})"));

  const auto session = read_payload<SessionPayload>(parse("{}"));
  ASSERT_TRUE(session);
  // A session has no required field, so an empty object equals a default record.
  EXPECT_EQ(*session, SessionPayload{});
}

// Reads from the text of the frame, where a repeated key can still be seen. The second "token" is
// refused; neither value silently wins.
TEST(BridgePayloadFrame, AKeyTwiceInThePayloadIsRefused) {
  EXPECT_TRUE(payload_from_frame<HelloPayload>(R"({"type":"hello","payload":{"token":"a","bridgeId":"b"}})"));
  const auto twice = payload_from_frame<HelloPayload>(R"({"type":"hello","payload":{"token":"a","token":"b","bridgeId":"c"}})");
  ASSERT_FALSE(twice);
  // Only the start is compared, which leaves room for more text after the field's name.
  EXPECT_TRUE(twice.error().starts_with("duplicate field `token`")) << twice.error();
  // The array form of the envelope and a payload left out.
  EXPECT_TRUE(payload_from_frame<TabPayload>(R"(["tab_update",{"tabId":1,"presentationId":"p"}])"));
  // A frame without a payload is read as if it were null, so the error speaks of null and not of a
  // missing field.
  const auto absent = payload_from_frame<HelloPayload>(R"({"type":"hello"})");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "invalid type: null, expected struct HelloPayload");
}

TEST(BridgeEnvelope, ObjectAndArrayFormsAndWhatIsNoEnvelope) {
  // White space around the text and unknown keys are allowed.
  const auto object = envelope_from_text(R"( {"type":"tab_update","payload":{"tabId":1},"extra":[1]} )");
  const auto array = envelope_from_text(R"(["tab_update",{"tabId":1}])");
  ASSERT_TRUE(object && array);
  EXPECT_EQ(object->type, array->type);
  EXPECT_EQ(object->payload, array->payload);
  // In the array form the payload may be left out, which gives null, just as in the object form.
  const auto alone = envelope_from_text(R"(["pong"])");
  ASSERT_TRUE(alone);
  EXPECT_TRUE(alone->payload.is_null());
  EXPECT_TRUE(envelope_from_text(R"({"type":"hello"})")->payload.is_null());

  // Refused in turn: text after the envelope, a repeated type, a repeated payload, no type, a type
  // that is no string, arrays of zero and three elements, a bare string, empty text, and a byte
  // that is not UTF-8. The last one is an ordinary literal because a raw string would keep \xff as
  // four characters.
  for (const char* text : {R"({"type":"hello"} x)", R"({"type":"a","type":"b"})", R"({"type":"a","payload":1,"payload":2})",
                           R"({"payload":{}})", R"({"type":5})", R"([])", R"(["a",1,2])", R"("hello")", "",
                           "{\"type\":\"a\xff\"}"}) {
    EXPECT_FALSE(envelope_from_text(text)) << text;
  }
}

// Compares the exact text, so both the order of the keys and the absence of unset fields are
// fixed: they are left out, not written as null.
TEST(BridgeSendToSlidesReply, WritesOkErrorObjectIdInThatOrder) {
  EXPECT_EQ(send_to_slides_reply_json({.ok = true}), R"({"ok":true})");
  EXPECT_EQ(send_to_slides_reply_json({.ok = false, .error = "no tab"}), R"({"ok":false,"error":"no tab"})");
  // The error is written whenever it is set, even next to ok true, and its quote is escaped.
  EXPECT_EQ(send_to_slides_reply_json({.ok = true, .error = "a\"b", .object_id = "o1"}),
            R"({"ok":true,"error":"a\"b","objectId":"o1"})");
}

}  // namespace
}  // namespace pelnor::bridge
