#include "catalog/der_signature.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::size_t kScalarBytes = 32;

// The order n of P-256's base point: r and s lie in 1..n-1.
constexpr std::array<std::uint8_t, kScalarBytes> kOrder{
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// One INTEGER at the front of `der`, written into `out` as 32 big-endian bytes.
bool TakeScalar(std::span<const std::uint8_t>& der, std::span<std::uint8_t, kScalarBytes> out) {
  // A P-256 scalar needs at most 33 content bytes, so its length is always short form.
  if (der.size() < 2 || der[0] != kInteger || der[1] > kScalarBytes + 1) return false;
  const std::size_t length = der[1];
  if (length == 0 || der.size() < 2 + length) return false;
  std::span<const std::uint8_t> value = der.subspan(2, length);
  der = der.subspan(2 + length);
  if ((value[0] & 0x80) != 0) return false;  // negative
  if (value[0] == 0x00) {
    // A leading zero is right only where the next byte's top bit is set.
    if (value.size() == 1 || (value[1] & 0x80) == 0) return false;
    value = value.subspan(1);
  }
  if (value.size() > kScalarBytes) return false;
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(kScalarBytes - value.size()));
  const bool zero = std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; });
  const bool belowOrder = std::lexicographical_compare(out.begin(), out.end(), kOrder.begin(), kOrder.end());
  return !zero && belowOrder;
}

}  // namespace

std::optional<RawSignature> ParseDerSignature(std::span<const std::uint8_t> der) {
  // At most 2 + 2 * (2 + 33) = 72 bytes: the sequence's length is short form too.
  if (der.size() < 2 || der[0] != kSequence || der[1] >= 0x80 || der.size() != 2u + der[1]) {
    return std::nullopt;
  }
  std::span<const std::uint8_t> content = der.subspan(2);
  RawSignature raw{};
  if (!TakeScalar(content, std::span<std::uint8_t, kScalarBytes>(raw.data(), kScalarBytes)) ||
      !TakeScalar(content, std::span<std::uint8_t, kScalarBytes>(raw.data() + kScalarBytes, kScalarBytes)) ||
      !content.empty()) {
    return std::nullopt;
  }
  return raw;
}

}  // namespace korvane
