// The two pieces of cryptography a catalogue needs, from the platform's own library:
// OpenSSL on Linux (posix/), CNG through bcrypt.dll on Windows (win32/). One backend per
// platform, chosen by the build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalog/der_signature.h"
#include "catalog/trusted_key.h"

namespace korvane {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Nothing when the platform cannot compute it (Windows before Vista has no bcrypt).
std::optional<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes);

enum class EcdsaVerdict {
  Valid,
  Invalid,      // this key did not make this signature over these bytes
  Unavailable,  // the platform cannot check ECDSA P-256 signatures at all
};

// ECDSA P-256 over the SHA-256 of `message`. The signature is given both as the
// validated DER bytes and as r || s: each backend takes the form its library reads.
EcdsaVerdict VerifyEcdsaP256(const PublicPoint& key, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t> der, const RawSignature& raw);

// Lower-case hexadecimal.
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace korvane
