/*
 * Checks a detached signature over the catalogue's bytes against each given key in turn, and words
 * the outcome for people and as short names. The signature must first parse as DER, so the
 * platform's cryptography is only asked about well-formed ones.
 */
#include "catalog/signature_check.h"

#include "catalog/catalog_limits.h"
#include "catalog/der_signature.h"
#include "catalog/platform_crypto.h"

namespace korvane {

SignatureCheck VerifyCatalogSignature(std::span<const std::uint8_t> catalog,
                                      std::span<const std::uint8_t> signature,
                                      std::span<const TrustedKey> keys) {
  SignatureCheck check;
  // The size is tested first, so an oversized signature is not parsed at all; it ends as
  // Malformed, like one that fails to parse.
  const auto raw = signature.size() <= kMaxSignatureBytes ? ParseDerSignature(signature) : std::nullopt;
  if (!raw) {
    check.problem = SignatureProblem::Malformed;
    return check;
  }
  // The answer that stands if the loop ends without settling the matter.
  check.problem = keys.empty() ? SignatureProblem::NoTrustedKey : SignatureProblem::NoKeyMatches;
  for (const TrustedKey& key : keys) {
    switch (VerifyEcdsaP256(key.point, catalog, signature, *raw)) {
      case EcdsaVerdict::Valid:
        check.problem = SignatureProblem::None;
        check.keyName = key.name;
        return check;
      // A platform that cannot check would fail for the next key too, and going on could misreport
      // this as NoKeyMatches.
      case EcdsaVerdict::Unavailable:
        check.problem = SignatureProblem::Unavailable;
        return check;
      case EcdsaVerdict::Invalid:
        // Leaves only the switch: the loop goes on to the next key.
        break;
    }
  }
  return check;
}

std::string DescribeSignatureProblem(SignatureProblem problem) {
  switch (problem) {
    case SignatureProblem::None:
      return "the catalogue's signature is valid";
    case SignatureProblem::Malformed:
      return "the catalogue's signature file is not an ECDSA P-256 signature";
    case SignatureProblem::NoKeyMatches:
      return "the catalogue's signature does not match: it was changed, or signed by a key this "
             "updater does not trust";
    case SignatureProblem::NoTrustedKey:
      return "this updater was built without any key to check catalogues with";
    case SignatureProblem::Unavailable:
      return "this computer cannot check the catalogue's signature";
  }
  return {};
}

const char* SignatureProblemName(SignatureProblem problem) {
  switch (problem) {
    case SignatureProblem::None: return "none";
    case SignatureProblem::Malformed: return "malformed_signature";
    case SignatureProblem::NoKeyMatches: return "bad_signature";
    case SignatureProblem::NoTrustedKey: return "no_trusted_key";
    case SignatureProblem::Unavailable: return "signature_check_unavailable";
  }
  return "none";
}

}  // namespace korvane
