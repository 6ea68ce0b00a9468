// korvane-catalog sign: CATALOG.json.sig beside the catalogue, ECDSA P-256 over the
// SHA-256 of the catalogue's exact bytes, in DER, as `openssl dgst -sha256 -sign` makes
// it. Only a catalogue the updater would read is signed, and the signature is checked
// with the key's public half before it is written.
#include <openssl/evp.h>

#include <cstdio>

#include "catalog/catalog_json.h"
#include "catalog/catalog_limits.h"
#include "catalog/der_signature.h"
#include "catalog/platform_crypto.h"
#include "maker_commands.h"
#include "maker_files.h"
#include "pem_keys.h"

namespace korvane::maker {
namespace {

int Refuse(const std::string& why) {
  std::fprintf(stderr, "korvane-catalog sign: %s\n", why.c_str());
  return kExitRefused;
}

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Calls EVP_DigestSign twice: with no output buffer it only reports the largest size needed, then
// it signs and sets size to the length really used. The key is borrowed and stays with the caller.
std::optional<std::vector<std::uint8_t>> Sign(EVP_PKEY* key, std::span<const std::uint8_t> message) {
  const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  std::size_t size = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, message.data(), message.size()) != 1) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> signature(size);
  if (EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1) {
    return std::nullopt;
  }
  // A DER signature varies in length, for P-256 often 70 to 72 bytes. Without the cut, unused zero
  // bytes would stay at its end.
  signature.resize(size);
  return signature;
}

}  // namespace

// Everything that can be refused is checked before the write, so a failure up to there leaves an
// earlier signature file as it was. The bytes parsed are the very bytes signed, because the
// catalogue is read just once.
int RunSign(const SignArguments& args) {
  std::string why;
  const auto catalog = ReadWhole(args.catalog, kMaxCatalogBytes, why);
  if (!catalog) return Refuse(why);
  const CatalogReading reading = ReadCatalog(*catalog);
  if (!reading.Ok()) return Refuse(PathText(args.catalog) + " is refused: " + DescribeFormatError(reading.error));
  const auto key = ReadPrivateKey(args.key, why);
  if (!key) return Refuse(why);
  const auto point = PublicPointOf(key->get());
  const auto signature = Sign(key->get(), *catalog);
  const auto raw = signature ? ParseDerSignature(*signature) : std::nullopt;
  // The order matters: point and raw are tested before they are dereferenced, and raw can only be
  // present when signature is.
  if (!point || !raw || VerifyEcdsaP256(*point, *catalog, *signature, *raw) != EcdsaVerdict::Valid) {
    return Refuse("signing with " + PathText(args.key) + " failed");
  }
  const std::filesystem::path out = SignaturePath(args.catalog);
  if (!WriteWhole(out, *signature)) return Refuse("cannot write " + PathText(out));

  std::printf("%s: signed (%zu firmware, published %s)\n", PathText(out).c_str(),
              reading.catalog->firmware.size(), UtcTimeText(reading.catalog->published).c_str());
  // An unlisted key is no failure: the signature is already written, and the command still returns
  // kExitOk with a note. This lets a new key be used before a build that includes it.
  if (const TrustedKey* trusted = FindTrustedKey(*point)) {
    std::printf("The key is %s, which this updater trusts.\n", trusted->name);
  } else {
    std::printf("Note: this updater does not trust the key: its public half is not in "
                "packaging/catalog-keys/.\n");
  }
  return kExitOk;
}

}  // namespace korvane::maker
