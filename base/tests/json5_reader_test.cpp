/*
 * Checks what parse_json5 accepts, what it refuses and how it words and places its errors. One
 * table of valid texts drives two tests: the first writes each parsed value back and compares it
 * with a fixed string, the last compares it with what Python's json5 module reads from the same
 * text. Number kinds, the sign of infinity and the depth limit have tests of their own, because
 * the written form doesn't show them. The table is shared and constant, so the tests can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json5.h"

namespace base::json {
namespace {

// An entry that leaves out the last field is also compared with Python, so a new case needs the
// flag only where that module reads it differently.
struct Valid {
  const char* name;
  const char* text;
  // Members stand sorted by name, not in input order: `unquoted` is read first and written last.
  // Infinity and NaN are both written as null, so this text can't tell them apart.
  const char* expected;  // the value as base/json writes it compactly
  // python3-json5 0.9 refuses or misreads this form, which the JSON5 grammar allows
  // (signed hexadecimal, +Infinity, raw U+2028, escaped surrogate pairs).
  bool reference_differs = false;
};

// Cases from the JSON5 grammar, each read by the JSON5 reader.
const Valid kValid[] = {
    {"plain JSON still reads", R"({"a": [1, -2, 3.5, true, false, null, "x"]})",
     R"({"a":[1,-2,3.5,true,false,null,"x"]})"},
    {"line and block comments", "// head\n{/* a */\"a\": 1, // tail\n/* multi\nline */ \"b\": 2}\n// end",
     R"({"a":1,"b":2})"},
    {"trailing commas", "{\"a\": [1, 2,], \"b\": {\"c\": 3,},}", R"({"a":[1,2],"b":{"c":3}})"},
    {"identifier member names", "{unquoted: 1, $dollar: 2, _under: 3, camelCase9: 4, null: 5, true: 6}",
     R"({"$dollar":2,"_under":3,"camelCase9":4,"null":5,"true":6,"unquoted":1})"},
    {"unicode identifier names and escapes", "{\xC3\xA9t\xC3\xA9: 1, \\u0061b: 2, a\\u0062c: 3}",
     "{\"ab\":2,\"abc\":3,\"\xC3\xA9t\xC3\xA9\":1}"},
    {"single-quoted strings", R"(['it"s', 'it\'s', "it's"])", R"(["it\"s","it's","it's"])"},
    {"JSON5 escapes", R"(['\v\0\x41\u00e9\/\a\q\$'])", "[\"\\u000b\\u0000A\xC3\xA9/aq$\"]"},
    {"line continuations", "['one \\\ntwo \\\r\nthree \\\rfour \\\xE2\x80\xA8" "five']",
     R"(["one two three four five"])"},
    {"raw U+2028 and U+2029 inside strings", "['a\xE2\x80\xA8" "b\xE2\x80\xA9']", "[\"a\xE2\x80\xA8" "b\xE2\x80\xA9\"]", true},
    {"surrogate pair escape", R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]", true},
    {"hexadecimal integers", "[0x1F, 0XaB]", "[31,171]"},
    {"signed hexadecimal integers", "[+0x0, +0x1f, -0x10]", "[0,31,-16]", true},
    {"signed and dot-led numbers", "[+1, -1, .5, 5., +.5e1, -5.E-1, 1e3, 0.0]", "[1,-1,0.5,5.0,5.0,-0.5,1000.0,0.0]"},
    {"infinity and NaN", "[Infinity, -Infinity, NaN, -NaN]", "[null,null,null,null]"},
    {"plus-signed infinity", "[+Infinity, +NaN]", "[null,null]", true},
    {"JSON5 white space", "\xEF\xBB\xBF\v\f\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\xE3\x80\x80{\xE2\x80\x83" "a\xC2\xA0:\t1}",
     R"({"a":1})"},
    {"a member given twice keeps the later value", "{a: 1, 'a': 2, \"a\": 3}", R"({"a":3})"},
    {"integers beyond 64 bits become floats", "[18446744073709551616, 0x10000000000000000]",
     "[1.8446744073709552e19,1.8446744073709552e19]"},
    {"numbers too large for a double read as infinity, tiny ones as zero", "[1e400, -1e400, 1e-400]",
     "[null,null,0.0]"},
    {"top-level scalars", "'text'", R"("text")"},
    {"empty containers with comments inside", "[/**/] ", "[]"},
};

TEST(Json5Reader, ReadsTheJson5Grammar) {
  for (const auto& c : kValid) {
    const auto v = parse_json5(c.text);
    ASSERT_TRUE(v) << c.name << ": " << v.error();
    EXPECT_EQ(write(*v), c.expected) << c.name;
  }
}

TEST(Json5Reader, KeepsIntegersAndFloatsApartAndSignsOfInfinity) {
  const auto v = parse_json5("[1, -1, 1.0, 0x10, 5., -Infinity, NaN, -0]");
  ASSERT_TRUE(v) << v.error();
  const Json& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  // is_number_integer() holds for unsigned values too, so the second half is what shows that -1 is
  // stored as signed.
  EXPECT_TRUE(a[1].is_number_integer() && !a[1].is_number_unsigned());
  EXPECT_TRUE(a[2].is_number_float());
  EXPECT_TRUE(a[3].is_number_unsigned());
  // The dot alone makes a float, even with no digits after it.
  EXPECT_TRUE(a[4].is_number_float());
  // isinf() is true for either sign, so the comparison with 0 checks that the minus was kept.
  EXPECT_TRUE(std::isinf(a[5].get<double>()) && a[5].get<double>() < 0);
  EXPECT_TRUE(std::isnan(a[6].get<double>()));
  // Without a dot or exponent, -0 is the integer zero: it loses its sign and counts as unsigned,
  // unlike -1.
  EXPECT_TRUE(a[7].is_number_unsigned());
}

TEST(Json5Reader, RefusesWhatJson5DoesNotAllow) {
  struct Bad {
    const char* text;
    // Compared whole, so wording and position are both fixed. The column is mostly that of the
    // byte where reading failed: `[nan]` stops at the first `a`, column 3, where `null` would need
    // a `u`. A line break counts as column 0 of the next line, and an unterminated comment is
    // reported where it starts, not where the text ends.
    const char* error;
  };
  const Bad cases[] = {
      {"[1,,2]", "expected value at line 1 column 4"},
      {"[,]", "expected value at line 1 column 2"},
      {"{a: 1,,}", "expected member name at line 1 column 7"},
      {"{1a: 1}", "expected member name at line 1 column 2"},
      {"{a-b: 1}", "expected `:` at line 1 column 3"},
      {"{a\\x41: 1}", "invalid identifier at line 1 column 4"},
      {"/* open", "unterminated comment at line 1 column 1"},
      {"'a\nb'", "line break in string at line 2 column 0"},
      {"'abc", "EOF while parsing a string at line 1 column 4"},
      {"['\\1']", "invalid escape at line 1 column 4"},
      {"['\\01']", "invalid escape at line 1 column 5"},
      {"['\\xZ1']", "invalid escape at line 1 column 5"},
      {"[\"\\ud800\"]", "lone leading surrogate in hex escape at line 1 column 9"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[0x]", "invalid number at line 1 column 4"},
      {"[.]", "invalid number at line 1 column 2"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"[+-1]", "invalid number at line 1 column 3"},
      {"[Infinit]", "expected value at line 1 column 9"},
      {"[nan]", "expected value at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[\xFF]", "expected value at line 1 column 2"},
      {"'\xC3'", "invalid unicode code point at line 1 column 2"},
      {"{\n  a: 1,\n  b: [1, 2\n}", "expected `,` or `]` at line 4 column 1"},
  };
  for (const auto& c : cases) {
    const auto v = parse_json5(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error(), c.error) << c.text;
  }
}

TEST(Json5Reader, LimitsNestingDepthLikeTheStrictReader) {
  // Every bracket is closed here and in the deeper text, so depth is the only thing that can be
  // refused.
  const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse_json5(ok));
  const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
  const auto v = parse_json5(deep);
  ASSERT_FALSE(v);
  // The error falls on the first bracket past the limit, as all the brackets are on one line: with
  // a limit of 3 it would be column 4.
  EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column " + std::to_string(kMaxDepth + 1));
}

TEST(Json5Reader, StrictReaderIsUnchanged) {
  EXPECT_FALSE(parse("{a: 1}"));
  EXPECT_FALSE(parse("[1,]"));
  EXPECT_FALSE(parse("// c\n1"));
}

// The same values as Debian's python3-json5 reads from every valid case, where it is installed.
TEST(Json5Reader, AgreesWithPythonJson5) {
  // A non-zero status means that the interpreter or the module is missing; the skip then leaves
  // the test before any file is made.
  if (std::system("/usr/bin/python3 -c 'import json5' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-json5 is not installed (scripts/setup.sh installs it)";
  }
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("json5-ref-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path dir;
    // A failed ASSERT returns from the test at once, so the directory is removed by a destructor
    // rather than by a last statement.
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  // Indexed like kValid; entries not compared with Python stay empty and are left off the command
  // line.
  std::vector<std::string> files(std::size(kValid));
  for (size_t i = 0; i < std::size(kValid); ++i) {
    if (kValid[i].reference_differs) continue;
    const auto path = dir / (std::to_string(i) + ".json5");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(path, std::ios::binary) << kValid[i].text;
    files[i] = path.string();
  }
  // Python writes each value back as JSON; base/json's JSON5 reader then reads that plain text.
  const std::string script =
      "import json, json5, sys\n"
      "for p in sys.argv[1:]:\n"
      "    v = json5.loads(open(p, encoding='utf-8-sig').read())\n"
      "    open(p + '.out', 'w', encoding='utf-8').write(json.dumps(v, allow_nan=True, ensure_ascii=False))\n";
  std::ofstream(dir / "ref.py") << script;
  std::string command = "/usr/bin/python3 " + (dir / "ref.py").string();
  for (const auto& f : files) {
    if (!f.empty()) command += " '" + f + "'";
  }
  // One Python process reads all the files. An exception on any of them ends it with a non-zero
  // status, so the loop below runs only when each output has been written.
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (size_t i = 0; i < std::size(kValid); ++i) {
    if (kValid[i].reference_differs) continue;
    std::ifstream in(files[i] + ".out", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Python writes Infinity and NaN as bare words, which strict JSON lacks, so the JSON5 reader
    // has to take them back.
    const auto theirs = parse_json5(text.str());
    ASSERT_TRUE(theirs) << kValid[i].name << ": " << theirs.error();
    const auto ours = parse_json5(kValid[i].text);
    ASSERT_TRUE(ours);
    // Writing both sides the same way removes differences in member order and number spelling,
    // leaving only the values to compare.
    EXPECT_EQ(write(*ours), write(*theirs)) << kValid[i].name;
  }
}

}  // namespace
}  // namespace base::json
