// The public keys a catalogue's signature is checked against. They are built in from
// packaging/catalog-keys/*.pem (more than one, so that the maker can replace a key while
// catalogues signed with the old one are still about); a build made for the tests adds
// the tests' own key. Nothing at run time adds a key: no option, no setting, no file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace korvane {

// An ECDSA P-256 public key as its uncompressed point: 0x04, then X and Y, 32 bytes
// each, big-endian.
using PublicPoint = std::array<std::uint8_t, 65>;

struct TrustedKey {
  const char* name;  // the PEM file's name without .pem, or "test key"
  bool forTests;     // the key the tests sign with: never in a release build
  PublicPoint point;
};

// Every key this build trusts, the maker's first.
std::span<const TrustedKey> TrustedKeys();

}  // namespace korvane
