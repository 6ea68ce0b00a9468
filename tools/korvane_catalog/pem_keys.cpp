/*
 * Reads keys from PEM files and accepts only those on the P-256 curve. Both readers open the file,
 * let OpenSSL parse it and pass the key to PublicPointOf, so private and public keys meet the same
 * test. On failure they return nothing and leave the reason in why.
 */
#include "pem_keys.h"

#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>

namespace korvane::maker {
namespace {

// The DER SubjectPublicKeyInfo of a P-256 key: this prefix, then the point.
constexpr std::array<std::uint8_t, 26> kP256KeyInfoPrefix{
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

// unique_ptr does not call this for a null pointer, so a failed fopen needs no special case.
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::unique_ptr<std::FILE, FileClose> Open(const std::filesystem::path& path, std::string& why) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) why = "cannot open " + path.string();
  return file;
}

}  // namespace

// Encodes the public half as DER and compares its start with the fixed prefix, which avoids asking
// OpenSSL for the curve. A null der makes i2d_PUBKEY allocate the buffer, so it is freed here on
// both outcomes.
std::optional<PublicPoint> PublicPointOf(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key, &der);
  std::optional<PublicPoint> point;
  // The whole must be 26 + 65 = 91 bytes. The size is tested first, so a failed encoding never
  // reaches the comparison with a null buffer.
  if (size == static_cast<int>(kP256KeyInfoPrefix.size() + 65) &&
      std::equal(kP256KeyInfoPrefix.begin(), kP256KeyInfoPrefix.end(), der)) {
    point.emplace();
    std::copy(der + kP256KeyInfoPrefix.size(), der + size, point->begin());
  }
  OPENSSL_free(der);
  return point;
}

std::optional<Key> ReadPrivateKey(const std::filesystem::path& path, std::string& why) {
  const auto file = Open(path, why);
  if (!file) return std::nullopt;
  Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key) {
    why = path.string() + " is not a private key in PEM form (or its pass phrase was wrong)";
    return std::nullopt;
  }
  if (!PublicPointOf(key.get())) {
    why = path.string() + " is not an EC key on the P-256 curve";
    return std::nullopt;
  }
  return key;
}

std::optional<PublicPoint> ReadPublicPoint(const std::filesystem::path& path, std::string& why) {
  const auto file = Open(path, why);
  if (!file) return std::nullopt;
  const Key key(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
  if (!key) {
    why = path.string() + " is not a public key in PEM form";
    return std::nullopt;
  }
  auto point = PublicPointOf(key.get());
  if (!point) why = path.string() + " is not an EC key on the P-256 curve";
  return point;
}

// The result belongs to the built-in list and must not be freed; null just means the key is not
// listed.
const TrustedKey* FindTrustedKey(const PublicPoint& point) {
  for (const TrustedKey& key : TrustedKeys()) {
    if (key.point == point) return &key;
  }
  return nullptr;
}

}  // namespace korvane::maker
