// The catalogue's cryptography on Linux: OpenSSL's EVP interface.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "catalog/platform_crypto.h"

namespace korvane {
namespace {

// The DER SubjectPublicKeyInfo of a P-256 key is this prefix followed by the point.
constexpr std::array<std::uint8_t, 26> kP256KeyInfoPrefix{
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> ImportKey(const PublicPoint& point) {
  std::array<std::uint8_t, kP256KeyInfoPrefix.size() + 65> info{};
  std::copy(kP256KeyInfoPrefix.begin(), kP256KeyInfoPrefix.end(), info.begin());
  std::copy(point.begin(), point.end(), info.begin() + kP256KeyInfoPrefix.size());
  const unsigned char* at = info.data();
  return std::unique_ptr<EVP_PKEY, KeyFree>(d2i_PUBKEY(nullptr, &at, static_cast<long>(info.size())));
}

}  // namespace

std::optional<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

EcdsaVerdict VerifyEcdsaP256(const PublicPoint& key, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t> der, const RawSignature&) {
  const auto publicKey = ImportKey(key);
  // A built-in key that does not import is not a key this signature could match.
  if (!publicKey) return EcdsaVerdict::Invalid;
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) != 1) {
    return EcdsaVerdict::Unavailable;
  }
  return EVP_DigestVerify(context.get(), der.data(), der.size(), message.data(), message.size()) == 1
             ? EcdsaVerdict::Valid
             : EcdsaVerdict::Invalid;
}

}  // namespace korvane
