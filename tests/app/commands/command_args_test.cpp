// Reading page command arguments: kinds, absent and null values, and the error texts.
#include <gtest/gtest.h>

#include "commands/args.h"

using namespace pelnor::commands;

namespace pelnor::commands {
namespace {

// Sets only the name and the body: the name appears in the error texts and the body holds the
// arguments. No window label is needed to read them.
platform::InvokeRequest request(std::string name, platform::InvokeBody body) {
  platform::InvokeRequest r;
  r.name = std::move(name);
  r.body = std::move(body);
  return r;
}

// Gives "(ok)" for a success, so a read that should have failed shows up as a plain text mismatch
// and error() is not called on a result that holds a value.
std::string error_of(const auto& result) { return result ? std::string("(ok)") : result.error(); }

TEST(CommandArgs, RequiredKindsAndTheirErrors) {
  auto r = request("cmd_name", Json::parse(R"({
    "s": "x\"y", "b": true, "n": 1.5, "i": 7, "neg": -1, "big": 4294967296, "frac": 1.5, "whole": 2.0,
    "nul": null, "arr": ["a", "b"], "mixed": ["a", 1], "obj": {"k": 1}, "t": "true"
  })"));
  Args args(r);
  EXPECT_EQ(*args.text("s"), "x\"y");
  EXPECT_EQ(*args.boolean("b"), true);
  EXPECT_EQ(*args.number("n"), 1.5);
  // A number read takes an integer and widens it, 7 to 7.0. The reverse does not hold: "whole" is
  // 2.0 and is refused below as u64, although it has no fraction.
  EXPECT_EQ(*args.number("i"), 7.0);
  EXPECT_EQ(*args.u32("i"), 7u);
  // 4294967296 is 2^32, one more than a u32 can hold. The same key is therefore read here and
  // refused as u32 below.
  EXPECT_EQ(*args.u64("big"), 4294967296u);
  // A JSON read accepts null as a value, while a text read of the same key is an error.
  EXPECT_EQ(*args.json("nul"), Json(nullptr));
  EXPECT_EQ(*args.texts("arr"), (std::vector<std::string>{"a", "b"}));

  // A wrong JSON kind is an "invalid type", and an integer outside the range is an "invalid
  // value", as for -1 and 2^32. Scalars are quoted in the message, with strings escaped, but lists
  // and objects are named only as sequence and map. In "mixed" the message is about the element 1,
  // not about the list. An empty key gets a text of its own instead of the missing-key one.
  const std::pair<std::string, std::string> errors[] = {
      {error_of(args.text("missing")),
       "invalid args `missing` for command `cmd_name`: command cmd_name missing required key missing"},
      {error_of(args.text("nul")), "invalid args `nul` for command `cmd_name`: invalid type: null, expected a string"},
      {error_of(args.text("i")), "invalid args `i` for command `cmd_name`: invalid type: integer `7`, expected a string"},
      {error_of(args.text("b")),
       "invalid args `b` for command `cmd_name`: invalid type: boolean `true`, expected a string"},
      {error_of(args.text("arr")), "invalid args `arr` for command `cmd_name`: invalid type: sequence, expected a string"},
      {error_of(args.text("obj")), "invalid args `obj` for command `cmd_name`: invalid type: map, expected a string"},
      {error_of(args.boolean("t")),
       "invalid args `t` for command `cmd_name`: invalid type: string \"true\", expected a boolean"},
      {error_of(args.number("s")),
       "invalid args `s` for command `cmd_name`: invalid type: string \"x\\\"y\", expected f64"},
      {error_of(args.u32("neg")), "invalid args `neg` for command `cmd_name`: invalid value: integer `-1`, expected u32"},
      {error_of(args.u32("big")),
       "invalid args `big` for command `cmd_name`: invalid value: integer `4294967296`, expected u32"},
      {error_of(args.u32("frac")),
       "invalid args `frac` for command `cmd_name`: invalid type: floating point `1.5`, expected u32"},
      {error_of(args.u64("whole")),
       "invalid args `whole` for command `cmd_name`: invalid type: floating point `2.0`, expected u64"},
      {error_of(args.texts("mixed")),
       "invalid args `mixed` for command `cmd_name`: invalid type: integer `1`, expected a string"},
      {error_of(args.text("")),
       "invalid args `` for command `cmd_name`: command cmd_name has an argument with no name with a non-optional "
       "value"},
  };
  for (const auto& [got, want] : errors) EXPECT_EQ(got, want);
}

// Null and a missing key both give nullopt, but a value of the wrong kind is still an error and is
// not treated as absent. The key "extra" is never read and disturbs nothing.
TEST(CommandArgs, OptionalKindsTakeNullAsAbsent) {
  auto r = request("opt", Json::parse(R"({"a": null, "b": "x", "c": 3, "extra": [1]})"));
  Args args(r);
  EXPECT_EQ(*args.optional_text("a"), std::nullopt);
  EXPECT_EQ(*args.optional_text("absent"), std::nullopt);
  EXPECT_EQ(*args.optional_text("b"), "x");
  EXPECT_EQ(*args.optional_u32("c"), 3u);
  // Here null becomes nullopt, whereas the required json() read returns it as a JSON null.
  EXPECT_EQ(*args.optional_json("a"), std::nullopt);
  EXPECT_EQ(error_of(args.optional_text("c")),
            "invalid args `c` for command `opt`: invalid type: integer `3`, expected a string");
  EXPECT_EQ(error_of(args.optional_boolean("b")),
            "invalid args `b` for command `opt`: invalid type: string \"x\", expected a boolean");
}

TEST(CommandArgs, BodiesWithoutKeys) {
  // A body that is not an object has no keys; a raw body cannot answer any key.
  auto array_body = request("cmd", Json::array({1, 2}));
  EXPECT_EQ(error_of(Args(array_body).text("id")),
            "invalid args `id` for command `cmd`: command cmd missing required key id");
  // With an array body the key is simply absent, so an optional read succeeds with nothing.
  EXPECT_EQ(*Args(array_body).optional_text("id"), std::nullopt);

  auto raw = request("cmd", platform::Bytes{1, 2, 3});
  const std::string bytes_error =
      "invalid args `id` for command `cmd`: command cmd expected a value for key id but the IPC call used a bytes "
      "payload";
  EXPECT_EQ(error_of(Args(raw).text("id")), bytes_error);
  // A bytes body fails even an optional read. Were it taken as absent, a caller using the wrong
  // payload kind would get no error.
  EXPECT_EQ(error_of(Args(raw).optional_text("id")), bytes_error);
}

TEST(CommandArgs, RecordsGetTheValueAndWrapTheReadersMessage) {
  auto r = request("rec", Json::parse(R"({"pt": {"x": 1}, "bad": 5})"));
  Args args(r);
  // The reader returns only its bare message, and record() puts the key and command in front. For
  // 5, "invalid type: integer `5`, expected struct Point" becomes the end of the full text.
  std::function<base::Result<int>(const Json&)> read = [](const Json& v) -> base::Result<int> {
    if (!v.is_object()) return base::fail(invalid_type(v, "struct Point"));
    if (!v.contains("x")) return base::fail("missing field `x`");
    return v["x"].get<int>();
  };
  EXPECT_EQ(*args.record<int>("pt", read), 1);
  EXPECT_EQ(error_of(args.record<int>("bad", read)),
            "invalid args `bad` for command `rec`: invalid type: integer `5`, expected struct Point");
  // A missing key is reported before the reader is called; otherwise the text would speak of
  // struct Point.
  EXPECT_EQ(error_of(args.record<int>("gone", read)),
            "invalid args `gone` for command `rec`: command rec missing required key gone");
}

// A byte list is a JSON array of integers from 0 to 255, returned as a string with one char for
// each. A u32 list follows the same rules with a larger range.
TEST(CommandArgs, ListsOfBytesAndOfU32) {
  auto r = request("lists", Json::parse(R"({
    "bytes": [0, 137, 255], "empty": [], "big": [1, 256], "neg": [-1], "frac": [1.5], "text": ["1"],
    "nul": [null], "obj": {"0": 1}, "u32": [0, 4294967295], "u32big": [4294967296], "u32neg": [7, -1],
    "u32frac": [2.0], "str": "abc"
  })"));
  Args args(r);
  // The length 3 is given because the first byte is zero, and a string built from the bare literal
  // would end there and be empty.
  EXPECT_EQ(*args.bytes("bytes"), std::string("\x00\x89\xff", 3));
  EXPECT_EQ(*args.bytes("empty"), "");
  // 4294967295 is the largest u32; "u32big" is one more and must fail.
  EXPECT_EQ(*args.u32_list("u32"), (std::vector<std::uint32_t>{0, 4294967295u}));
  EXPECT_EQ(*args.u32_list("empty"), std::vector<std::uint32_t>{});
  // One bad element fails the whole list, even after good ones: [1, 256] reports 256 and [7, -1]
  // reports -1. The message names the key and the element's value, not its position. An object or
  // a string is refused as a whole, so "abc" is not taken as three bytes.
  const std::pair<std::string, std::string> errors[] = {
      {error_of(args.bytes("big")), "invalid args `big` for command `lists`: invalid value: integer `256`, expected u8"},
      {error_of(args.bytes("neg")), "invalid args `neg` for command `lists`: invalid value: integer `-1`, expected u8"},
      {error_of(args.bytes("frac")),
       "invalid args `frac` for command `lists`: invalid type: floating point `1.5`, expected u8"},
      {error_of(args.bytes("text")), "invalid args `text` for command `lists`: invalid type: string \"1\", expected u8"},
      {error_of(args.bytes("nul")), "invalid args `nul` for command `lists`: invalid type: null, expected u8"},
      {error_of(args.bytes("obj")), "invalid args `obj` for command `lists`: invalid type: map, expected a sequence"},
      {error_of(args.bytes("str")),
       "invalid args `str` for command `lists`: invalid type: string \"abc\", expected a sequence"},
      {error_of(args.bytes("gone")), "invalid args `gone` for command `lists`: command lists missing required key gone"},
      {error_of(args.u32_list("u32big")),
       "invalid args `u32big` for command `lists`: invalid value: integer `4294967296`, expected u32"},
      {error_of(args.u32_list("u32neg")),
       "invalid args `u32neg` for command `lists`: invalid value: integer `-1`, expected u32"},
      {error_of(args.u32_list("u32frac")),
       "invalid args `u32frac` for command `lists`: invalid type: floating point `2.0`, expected u32"},
      {error_of(args.u32_list("nul")), "invalid args `nul` for command `lists`: invalid type: null, expected u32"},
  };
  for (const auto& [got, want] : errors) EXPECT_EQ(got, want);
  // A raw bytes body does not stand in for a byte list argument: the list has to come under its
  // key in a JSON body.
  auto raw = request("lists", platform::Bytes{1});
  EXPECT_EQ(error_of(Args(raw).bytes("bytes")),
            "invalid args `bytes` for command `lists`: command lists expected a value for key bytes but the IPC call "
            "used a bytes payload");
}

}  // namespace
}  // namespace pelnor::commands
