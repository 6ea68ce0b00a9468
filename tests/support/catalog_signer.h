// Signing keys for catalogue tests, through OpenSSL: a fresh P-256 key made at test
// time, or the build's test key (tests/support/catalog_test_key.cmake) read from its
// PEM file, which the programs of a test build trust. Signatures come out in DER, as
// `openssl dgst -sha256 -sign` writes them. Linux only.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/trusted_key.h"

namespace korvane::testing {

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class CatalogSigner {
 public:
  // A key made now.
  CatalogSigner() : key_(EVP_EC_gen("P-256")) {}
  // A private key from a PEM file.
  explicit CatalogSigner(const std::filesystem::path& privatePem) {
    if (std::FILE* file = std::fopen(privatePem.c_str(), "rb")) {
      key_.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
      std::fclose(file);
    }
  }

  bool Ready() const { return key_ != nullptr; }

  std::vector<std::uint8_t> Sign(std::span<const std::uint8_t> message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t size = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    EVP_DigestSign(context.get(), nullptr, &size, message.data(), message.size());
    std::vector<std::uint8_t> signature(size);
    EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size());
    signature.resize(size);
    return signature;
  }
  std::vector<std::uint8_t> Sign(std::string_view text) const { return Sign(AsBytes(text)); }

  // The uncompressed point: the tail of the DER SubjectPublicKeyInfo.
  PublicPoint Point() const {
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key_.get(), &der);
    PublicPoint point{};
    if (size >= static_cast<int>(point.size())) std::copy(der + size - point.size(), der + size, point.begin());
    OPENSSL_free(der);
    return point;
  }
  TrustedKey Trusted(const char* name) const { return TrustedKey{name, true, Point()}; }

  // The public half as a PEM file, for `korvane-catalog verify --key`.
  void WritePublicPem(const std::filesystem::path& path) const {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      PEM_write_PUBKEY(file, key_.get());
      std::fclose(file);
    }
  }
  void WritePrivatePem(const std::filesystem::path& path) const {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
      PEM_write_PrivateKey(file, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
      std::fclose(file);
    }
  }

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
};

}  // namespace korvane::testing
