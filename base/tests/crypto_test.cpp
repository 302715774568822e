/*
 * Checks digests against known values, and random identifiers by their shape and distinctness,
 * since their content cannot be predicted.
 */
#include "base/crypto.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

TEST(Crypto, DigestsMatchKnownVectors) {
  EXPECT_EQ(base::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(base::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(base::md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(base::md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  base::Sha256 pieces;
  pieces.update("a");
  // An empty piece must leave the digest unchanged, and the split into pieces must not matter.
  pieces.update("");
  pieces.update("bc");
  EXPECT_EQ(pieces.finish(), base::sha256("abc"));
}

TEST(Crypto, UuidsAndRandomTokens) {
  // The fixed 4 is the UUID version, and the digit from 8 to b carries the variant bits.
  const std::regex hyphenated("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::regex simple("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto a = base::uuid_v4();
    const auto b = base::uuid_v4_simple();
    EXPECT_TRUE(std::regex_match(a, hyphenated)) << a;
    EXPECT_TRUE(std::regex_match(b, simple)) << b;
    seen.insert(a);
    seen.insert(b);
  }
  // Fifty rounds add two identifiers each, so a single repeat would make the set smaller than 100.
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(base::random_bytes(0), "");
  EXPECT_EQ(base::random_hex(16).size(), 32u);
  EXPECT_NE(base::random_hex(16), base::random_hex(16));
}

TEST(Crypto, ConstantTimeEquals) {
  EXPECT_TRUE(base::constant_time_equals("", ""));
  EXPECT_TRUE(base::constant_time_equals("token", "token"));
  EXPECT_FALSE(base::constant_time_equals("token", "tokeN"));
  // One text is a prefix of the other, so the length has to count too.
  EXPECT_FALSE(base::constant_time_equals("token", "token2"));
}

}  // namespace
