// The maker's keys as PEM files, read with OpenSSL: a private key to sign with, and the
// public point of a key, private or public, in the form the catalogue check takes.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "catalog/trusted_key.h"

namespace korvane::maker {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Nothing, with `why` set, when the file cannot be read, is not a key of that kind or is
// not on the P-256 curve. A private key with a pass phrase asks for it on the terminal.
std::optional<Key> ReadPrivateKey(const std::filesystem::path& path, std::string& why);
std::optional<PublicPoint> ReadPublicPoint(const std::filesystem::path& path, std::string& why);
std::optional<PublicPoint> PublicPointOf(EVP_PKEY* key);

// The built-in trusted key with this point, or nothing.
const TrustedKey* FindTrustedKey(const PublicPoint& point);

}  // namespace korvane::maker
