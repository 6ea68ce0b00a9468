// The catalogue's cryptography in the page: the browser's WebCrypto, awaited through
// Asyncify, so that the catalogue is checked by the same code as on the desktop (the
// strict DER form, the built-in keys) with only the two primitives the browser's.
#include <emscripten.h>

#include "catalog/platform_crypto.h"

namespace korvane {
namespace {

// 1 with the digest written, 0 when the page has no WebCrypto (not a secure context).
EM_ASYNC_JS(int, PageSha256, (const unsigned char* bytes, int size, unsigned char* digest), {
  if (!globalThis.crypto || !crypto.subtle) return 0;
  const hashed = await crypto.subtle.digest('SHA-256', HEAPU8.slice(bytes, bytes + size));
  HEAPU8.set(new Uint8Array(hashed), digest);
  return 1;
});

// 1 valid, 0 invalid, -1 when the page cannot check. WebCrypto takes the point as the raw
// key and the signature as r || s.
EM_ASYNC_JS(int, PageVerifyP256, (const unsigned char* point, const unsigned char* message, int size,
                                  const unsigned char* raw), {
  if (!globalThis.crypto || !crypto.subtle) return -1;
  const algorithm = { name: 'ECDSA', namedCurve: 'P-256' };
  let key;
  try {
    key = await crypto.subtle.importKey('raw', HEAPU8.slice(point, point + 65), algorithm, false, ['verify']);
  } catch (e) {
    return 0;  // a point that is no key verifies nothing
  }
  const valid = await crypto.subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, key, HEAPU8.slice(raw, raw + 64),
                                           HEAPU8.slice(message, message + size));
  return valid ? 1 : 0;
});

}  // namespace

std::optional<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  if (PageSha256(bytes.data(), static_cast<int>(bytes.size()), digest.data()) == 0) return std::nullopt;
  return digest;
}

EcdsaVerdict VerifyEcdsaP256(const PublicPoint& key, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t> /*der*/, const RawSignature& raw) {
  switch (PageVerifyP256(key.data(), message.data(), static_cast<int>(message.size()), raw.data())) {
    case 1: return EcdsaVerdict::Valid;
    case 0: return EcdsaVerdict::Invalid;
    default: return EcdsaVerdict::Unavailable;
  }
}

}  // namespace korvane
