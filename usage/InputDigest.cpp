/*
 * Hashes the list of input files with SHA-256 through OpenSSL's EVP interface, one line per file,
 * and returns the digest as lowercase hex. Any failing OpenSSL step yields an empty string.
 */
#include "usage/InputDigest.h"

#include <openssl/evp.h>

#include <memory>

namespace zor::usage {

std::string InputDigest(const std::vector<UsageInputFile>& files) {
  // The deleter frees the context on every return path, including the early failures.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  for (const UsageInputFile& file : files) {
    const std::string line = file.path + "\t" + std::to_string(file.bytes) + "\n";
    if (EVP_DigestUpdate(context.get(), line.data(), line.size()) != 1) return {};
  }
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Each byte becomes two digits, high nibble first, so SHA-256's 32 bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

}  // namespace zor::usage
