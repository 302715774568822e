#pragma once
// Digests, random bytes, UUIDs and constant-time comparison.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace base {

using Sha256Digest = std::array<uint8_t, 32>;
using Md5Digest = std::array<uint8_t, 16>;

Sha256Digest sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
Md5Digest md5(std::string_view bytes);
std::string md5_hex(std::string_view bytes);

// SHA-256 over data that arrives in pieces (files read in chunks).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  Sha256Digest finish();
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Cryptographically secure random bytes; aborts the process when the generator fails, since
// no token or id may ever be made from weak randomness.
std::string random_bytes(std::size_t n);
// n random bytes as lower-case hex (2n characters), for tokens.
std::string random_hex(std::size_t n);

// A random (version 4) UUID: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
std::string uuid_v4();
// The same without hyphens: 32 lower-case hex digits.
std::string uuid_v4_simple();
// 16 random bytes given by the caller, marked and written as a version 4 UUID with hyphens.
std::string uuid_v4_of(std::string sixteen_bytes);

// Compares in time that depends only on the lengths, for tokens and secrets.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace base
