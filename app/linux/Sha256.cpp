// SPDX-License-Identifier: MIT
#include "Sha256.h"

namespace dw {

// Hashes bytes with Nettle's SHA-256 and gives the digest as 64 lower-case hex digits; data may
// arrive over several Update calls, in order, before HexDigest ends the run.
void CSha256::Reset() { sha256_init(&context_); }

void CSha256::Update(const unsigned char* bytes, size_t count) { sha256_update(&context_, count, bytes); }

std::string CSha256::HexDigest() {
  unsigned char digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);  // also starts the context afresh
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first: 0x3f becomes "3f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string Sha256Hex(const unsigned char* bytes, size_t count) {
  CSha256 sha;
  sha.Update(bytes, count);
  return sha.HexDigest();
}

}  // namespace dw
