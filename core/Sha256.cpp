// SPDX-License-Identifier: MIT
#include "Sha256.h"

#include "TextCase.h"

namespace dw {

void CSha256::Reset() { sha256_init(&context_); }

// Nettle takes the length before the data, the reverse of this method's order.
void CSha256::Update(const unsigned char* bytes, size_t count) { sha256_update(&context_, count, bytes); }

// A second call with no Update in between returns the digest of empty input, not the same text
// again.
std::string CSha256::HexDigest() {
  unsigned char digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);  // also starts the context afresh
  return LowerHex(digest, sizeof digest);
}

std::string Sha256Hex(const unsigned char* bytes, size_t count) {
  CSha256 sha;
  sha.Update(bytes, count);
  return sha.HexDigest();
}

}  // namespace dw
