// The digest on Windows: bcrypt's SHA-256. bcrypt.dll is no known DLL of the system: an
// import of it would be looked for in the program's own folder first (a downloads folder,
// where anyone may have left a DLL of that name), so it is loaded from the system folder
// by name and never linked.
#include <windows.h>
#include <bcrypt.h>

#include "image/sha256.h"
#include "util/win32/system_library.h"

namespace korvane {
namespace {

struct Bcrypt {
  win32::SystemLibrary library{L"bcrypt.dll"};
  decltype(&BCryptOpenAlgorithmProvider) open = library.Find<decltype(&BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) close = library.Find<decltype(&BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
  decltype(&BCryptCreateHash) createHash = library.Find<decltype(&BCryptCreateHash)>("BCryptCreateHash");
  decltype(&BCryptHashData) hashData = library.Find<decltype(&BCryptHashData)>("BCryptHashData");
  decltype(&BCryptFinishHash) finishHash = library.Find<decltype(&BCryptFinishHash)>("BCryptFinishHash");
  decltype(&BCryptDestroyHash) destroyHash = library.Find<decltype(&BCryptDestroyHash)>("BCryptDestroyHash");

  bool Usable() const { return open && close && createHash && hashData && finishHash && destroyHash; }
};

// Loaded when a digest is first taken, and kept for the program's life.
const Bcrypt& SystemBcrypt() {
  static const Bcrypt bcrypt;
  return bcrypt;
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  const Bcrypt& b = SystemBcrypt();
  if (!b.Usable()) return {};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  UCHAR digest[32];
  bool ok = BCRYPT_SUCCESS(b.open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
            BCRYPT_SUCCESS(b.createHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // bcrypt takes at most a ULONG at a time.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  while (ok && !bytes.empty()) {
    const std::size_t count = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    ok = BCRYPT_SUCCESS(b.hashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count), 0));
    bytes = bytes.subspan(count);
  }
  ok = ok && BCRYPT_SUCCESS(b.finishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) b.destroyHash(hash);
  if (algorithm != nullptr) b.close(algorithm, 0);
  if (!ok) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (UCHAR byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

}  // namespace korvane
