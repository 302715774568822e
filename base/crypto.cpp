/*
 * Wraps OpenSSL for digests and random bytes, and builds hex text and UUIDs on top of them.
 * One-shot digests share one template, while Sha256 keeps a context alive between update() calls
 * until finish(). An OpenSSL call that reports failure ends the process through crypto_abort(), so
 * callers get no error value to check.
 */
#include "base/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/encode.h"

namespace base {

namespace {

[[noreturn]] void crypto_abort(const char* what) {
  std::fprintf(stderr, "[crypto] %s failed\n", what);
  std::abort();
}

// N must equal the length of md's digest: EVP_Digest writes that many bytes into out before len is
// compared.
template <std::size_t N>
std::array<uint8_t, N> digest(const EVP_MD* md, std::string_view bytes) {
  std::array<uint8_t, N> out{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, md, nullptr) != 1 || len != N) crypto_abort("digest");
  return out;
}

template <std::size_t N>
std::string to_hex(const std::array<uint8_t, N>& d) {
  return hex_encode(std::string_view(reinterpret_cast<const char*>(d.data()), N));
}

// Needs 16 bytes: indexes 6 and 8 are overwritten in place, and the cuts below assume 32 hex
// digits. For example, byte 6 0xAB becomes 0x4B and byte 8 0xFF becomes 0xBF.
std::string format_uuid(std::string bytes, bool hyphens) {
  bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);  // RFC 4122 variant
  const std::string hex = hex_encode(bytes);
  if (!hyphens) return hex;
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) { return digest<32>(EVP_sha256(), bytes); }
std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }
Md5Digest md5(std::string_view bytes) { return digest<16>(EVP_md5(), bytes); }
std::string md5_hex(std::string_view bytes) { return to_hex(md5(bytes)); }

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) crypto_abort("sha256");
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1) crypto_abort("sha256");
}

// Call it once, after the last update(): the context is finalized here and not initialized again.
Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(state_->ctx, out.data(), &len) != 1 || len != out.size()) crypto_abort("sha256");
  return out;
}

std::string Sha256::finish_hex() { return to_hex(finish()); }

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t done = 0; done < n;) {
    // RAND_bytes takes an int count, so larger requests go in pieces of at most 1 MiB.
    const int chunk = static_cast<int>(std::min<std::size_t>(n - done, 1 << 20));
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data() + done), chunk) != 1) crypto_abort("random generator");
    done += static_cast<std::size_t>(chunk);
  }
  return out;
}

std::string random_hex(std::size_t n) { return hex_encode(random_bytes(n)); }

std::string uuid_v4() { return format_uuid(random_bytes(16), true); }
std::string uuid_v4_simple() { return format_uuid(random_bytes(16), false); }
std::string uuid_v4_of(std::string sixteen_bytes) { return format_uuid(std::move(sixteen_bytes), true); }

bool constant_time_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Two empty views are equal, without handing their possibly null pointers to CRYPTO_memcmp.
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace base
