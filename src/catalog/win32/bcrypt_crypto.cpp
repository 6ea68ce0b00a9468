// The catalogue's cryptography on Windows: CNG, from bcrypt.dll in the system folder.
// The calls are those of Windows Vista, so that nothing newer is needed to check a
// catalogue; where bcrypt.dll is missing, the check says it is unavailable.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "catalog/platform_crypto.h"
#include "util/win32/system_library.h"

namespace korvane {
namespace {

constexpr NTSTATUS kInvalidSignature = static_cast<NTSTATUS>(0xC000A000L);  // STATUS_INVALID_SIGNATURE

// The CNG functions, looked up at run time so that the program does not need bcrypt.dll in order
// to start. library must stay the first member: members are initialised in the order they are
// declared, and each lookup below uses it. Taking the types from the SDK's declarations keeps
// every pointer's signature right.
struct Bcrypt {
  win32::SystemLibrary library{L"bcrypt.dll"};
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithm =
      library.Find<decltype(&BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithm =
      library.Find<decltype(&BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
  decltype(&BCryptGetProperty) getProperty = library.Find<decltype(&BCryptGetProperty)>("BCryptGetProperty");
  decltype(&BCryptCreateHash) createHash = library.Find<decltype(&BCryptCreateHash)>("BCryptCreateHash");
  decltype(&BCryptHashData) hashData = library.Find<decltype(&BCryptHashData)>("BCryptHashData");
  decltype(&BCryptFinishHash) finishHash = library.Find<decltype(&BCryptFinishHash)>("BCryptFinishHash");
  decltype(&BCryptDestroyHash) destroyHash = library.Find<decltype(&BCryptDestroyHash)>("BCryptDestroyHash");
  decltype(&BCryptImportKeyPair) importKeyPair =
      library.Find<decltype(&BCryptImportKeyPair)>("BCryptImportKeyPair");
  decltype(&BCryptVerifySignature) verifySignature =
      library.Find<decltype(&BCryptVerifySignature)>("BCryptVerifySignature");
  decltype(&BCryptDestroyKey) destroyKey = library.Find<decltype(&BCryptDestroyKey)>("BCryptDestroyKey");

  // All or nothing: if one function is missing, none is used. A function added above must be added
  // here too.
  bool Ready() const {
    return openAlgorithm && closeAlgorithm && getProperty && createHash && hashData && finishHash &&
           destroyHash && importKeyPair && verifySignature && destroyKey;
  }
};

const Bcrypt& Api() {
  // Loaded at the first call and kept from then on; the language runs this initialisation once,
  // even with several threads.
  static const Bcrypt api;
  return api;
}

// An algorithm provider, closed when it goes.
class Algorithm {
 public:
  explicit Algorithm(const wchar_t* name) {
    // The handle stays null both when the functions are missing and when the provider does not
    // open. A handle that is not null therefore also proves that every Api() pointer can be
    // called, which the functions below rely on.
    if (Api().Ready() && !BCRYPT_SUCCESS(Api().openAlgorithm(&handle_, name, nullptr, 0))) handle_ = nullptr;
  }
  ~Algorithm() {
    if (handle_ != nullptr) Api().closeAlgorithm(handle_, 0);
  }
  // A copy would close the same handle a second time.
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

}  // namespace

std::optional<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  const Algorithm algorithm(BCRYPT_SHA256_ALGORITHM);
  if (algorithm.get() == nullptr) return std::nullopt;
  // Vista wants the hash object's memory from the caller.
  DWORD objectSize = 0;
  ULONG got = 0;
  if (!BCRYPT_SUCCESS(Api().getProperty(algorithm.get(), BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize, &got, 0))) {
    return std::nullopt;
  }
  // The hash keeps its state in this memory, so the vector must neither go nor be resized before
  // destroyHash.
  std::vector<UCHAR> object(objectSize);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(Api().createHash(algorithm.get(), &hash, object.data(), objectSize, nullptr, 0, 0))) {
    return std::nullopt;
  }
  // From here on failures are gathered in ok instead of returned at once, so that destroyHash is
  // reached on every path.
  bool ok = true;
  constexpr std::size_t kMostAtOnce = 1u << 30;  // bcrypt takes a ULONG at a time
  // Input of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. Empty input skips the loop and still
  // gets its digest, that of no bytes.
  while (ok && !bytes.empty()) {
    const std::size_t count = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    ok = BCRYPT_SUCCESS(Api().hashData(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count), 0));
    bytes = bytes.subspan(count);
  }
  Sha256Digest digest{};
  ok = ok && BCRYPT_SUCCESS(Api().finishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  Api().destroyHash(hash);
  if (!ok) return std::nullopt;
  return digest;
}

// CNG verifies a digest, not a message, so the message is hashed here first. The signature is
// taken as r || s, and the DER form goes unused.
EcdsaVerdict VerifyEcdsaP256(const PublicPoint& key, std::span<const std::uint8_t> message,
                             std::span<const std::uint8_t>, const RawSignature& raw) {
  const Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  const auto digest = Sha256Of(message);
  if (algorithm.get() == nullptr || !digest) return EcdsaVerdict::Unavailable;
  // CNG's public key blob: its header, then X and Y without the point's 0x04.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  // 32 is the length of one coordinate in bytes; X and Y together make the 64 bytes after the
  // header.
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, key.data() + 1, 64);
  BCRYPT_KEY_HANDLE handle = nullptr;
  if (!BCRYPT_SUCCESS(Api().importKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob.data(),
                                          static_cast<ULONG>(blob.size()), 0))) {
    // A built-in key that does not import is not a key this signature could match.
    return EcdsaVerdict::Invalid;
  }
  // verifySignature takes pointers to non-const data, so it is given copies.
  Sha256Digest hash = *digest;
  RawSignature signature = raw;
  const NTSTATUS status = Api().verifySignature(handle, nullptr, hash.data(), static_cast<ULONG>(hash.size()),
                                                signature.data(), static_cast<ULONG>(signature.size()), 0);
  // The status is already held, so the key can be destroyed before either return. The provider
  // closes after it, when algorithm goes out of scope.
  Api().destroyKey(handle);
  if (BCRYPT_SUCCESS(status)) return EcdsaVerdict::Valid;
  // Only this one status says that the signature does not match. After any other error the
  // question stays open, and Unavailable makes VerifyCatalogSignature stop instead of trying
  // further keys.
  return status == kInvalidSignature ? EcdsaVerdict::Invalid : EcdsaVerdict::Unavailable;
}

}  // namespace korvane
