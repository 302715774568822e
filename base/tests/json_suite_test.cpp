// The public JSON parsing test suite: y_ files parse and survive a round trip through the
// writer, n_ files are refused, i_ files (either answer is allowed) do not crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/temp_home.h"

namespace base::json {
namespace {

struct SuiteFile {
  std::string name;
  std::string text;
};

// Returns an empty list when the corpus or its directory is absent, so a caller must use
// SKIP_WITHOUT_SUITE or its loop would pass without checking a file. Directory order is
// unspecified, which is why the messages carry the file name.
std::vector<SuiteFile> suite_files(char prefix) {
  std::vector<SuiteFile> out;
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus) return out;
  const auto dir = *corpus / "json-test-suite" / "test_parsing";
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The size test comes first so that name[1] exists. With prefix 'y', "y_a.json" is taken and
    // "y.json" is not.
    if (name.size() < 2 || name[0] != prefix || name[1] != '_') continue;
    // Binary mode keeps line ends and control bytes exactly as stored.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back({name, text.str()});
  }
  return out;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the test running.
#define SKIP_WITHOUT_SUITE(files)                                                                      \
  if ((files).empty()) {                                                                               \
    GTEST_SKIP() << "JSON test suite not found: expected ../shared/corpus/json-test-suite/test_parsing " \
                    "beside the checkout";                                                             \
  }

TEST(JsonSuite, AcceptedFilesParseAndRoundTrip) {
  const auto files = suite_files('y');
  SKIP_WITHOUT_SUITE(files);
  for (const auto& f : files) {
    const auto v = parse(f.text);
    ASSERT_TRUE(v) << f.name << ": " << v.error();
    const std::string written = write(*v);
    const auto again = parse(written);
    ASSERT_TRUE(again) << f.name << ": " << again.error();
    EXPECT_EQ(*again, *v) << f.name;
    // Comparing texts catches what value equality lets through, such as 0.0 against -0.0.
    EXPECT_EQ(write(*again), written) << f.name;
    EXPECT_EQ(*parse(write(*v, Style::pretty)), *v) << f.name;
  }
}

TEST(JsonSuite, RefusedFilesFail) {
  const auto files = suite_files('n');
  SKIP_WITHOUT_SUITE(files);
  for (const auto& f : files) {
    const auto v = parse(f.text);
    EXPECT_FALSE(v) << f.name << " was accepted";
    if (!v) {
      // A refusal must also say where it happened.
      EXPECT_NE(v.error().find(" at line "), std::string::npos) << f.name;
    }
  }
}

TEST(JsonSuite, ImplementationDefinedFilesDoNotCrash) {
  const auto files = suite_files('i');
  SKIP_WITHOUT_SUITE(files);
  for (const auto& f : files) {
    const auto v = parse(f.text);
    if (v) {
      // Only the writer's output has to parse; equality with the first value is not required.
      EXPECT_TRUE(parse(write(*v))) << f.name;
    }
  }
}

}  // namespace
}  // namespace base::json
