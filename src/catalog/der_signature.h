// The signature file's bytes: an ECDSA signature in DER, SEQUENCE { INTEGER r, INTEGER s },
// as `openssl dgst -sha256 -sign` writes it, so that a maker can check a catalogue with
// openssl alone. CNG and WebCrypto take the fixed-size form r || s instead; this is the
// strict conversion between the two. It checks encoding only (the cryptography is the
// platform's): short definite lengths, integers in their shortest form, positive, not
// zero, below the curve's order, and nothing after the sequence. A file that another
// DER reader would also take in some other way is refused, so every platform accepts the
// same signature files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korvane {

// r then s, 32 bytes each, big-endian.
using RawSignature = std::array<std::uint8_t, 64>;

std::optional<RawSignature> ParseDerSignature(std::span<const std::uint8_t> der);

}  // namespace korvane
