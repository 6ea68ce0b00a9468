// The check that comes before anything else is done with a catalogue: its detached
// signature (CATALOG.json.sig) against the exact bytes as they arrived, by one of the
// trusted keys. Only bytes that pass are given to the reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "catalog/trusted_key.h"

namespace korvane {

enum class SignatureProblem {
  None,
  Malformed,     // not an ECDSA P-256 signature in strict DER (der_signature.h)
  NoKeyMatches,  // well formed, but no trusted key made it over these bytes
  NoTrustedKey,  // this build trusts no key at all
  Unavailable,   // this computer cannot check signatures (Windows before Vista)
};

struct SignatureCheck {
  SignatureProblem problem = SignatureProblem::None;
  std::string keyName;  // the key that made it, when valid

  bool Valid() const { return problem == SignatureProblem::None; }
};

SignatureCheck VerifyCatalogSignature(std::span<const std::uint8_t> catalog,
                                      std::span<const std::uint8_t> signature,
                                      std::span<const TrustedKey> keys = TrustedKeys());

std::string DescribeSignatureProblem(SignatureProblem problem);
const char* SignatureProblemName(SignatureProblem problem);

}  // namespace korvane
