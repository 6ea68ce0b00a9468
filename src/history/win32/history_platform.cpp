// The history on Windows: the user's local application data folder, and bcrypt's digest.
// bcrypt.dll is no known DLL of the system: an import of it would be looked for in the
// program's own folder first (a downloads folder, where anyone may have left a DLL of
// that name), so it is loaded from the system folder by name and never linked.
#include "history/history_platform.h"

#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>

namespace korvane {
namespace {

// The calls the digest makes, from the system folder's bcrypt.dll; all null when it
// cannot be loaded, and then no digest is made.
struct Bcrypt {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
  decltype(&BCryptCreateHash) createHash = nullptr;
  decltype(&BCryptHashData) hashData = nullptr;
  decltype(&BCryptFinishHash) finishHash = nullptr;
  decltype(&BCryptDestroyHash) destroyHash = nullptr;
};

template <typename Function>
void Resolve(HMODULE module, const char* name, Function*& function) {
  // Through the type that matches any function, as GetProcAddress's result is meant.
  function = reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Bcrypt& SystemBcrypt() {
  static const Bcrypt bcrypt = [] {
    Bcrypt calls;
    const HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return calls;
    Resolve(module, "BCryptOpenAlgorithmProvider", calls.openAlgorithmProvider);
    Resolve(module, "BCryptCloseAlgorithmProvider", calls.closeAlgorithmProvider);
    Resolve(module, "BCryptCreateHash", calls.createHash);
    Resolve(module, "BCryptHashData", calls.hashData);
    Resolve(module, "BCryptFinishHash", calls.finishHash);
    Resolve(module, "BCryptDestroyHash", calls.destroyHash);
    const bool complete = calls.openAlgorithmProvider && calls.closeAlgorithmProvider &&
                          calls.createHash && calls.hashData && calls.finishHash && calls.destroyHash;
    return complete ? calls : Bcrypt{};
  }();
  return bcrypt;
}

}  // namespace

std::filesystem::path DefaultHistoryFile() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    path = std::filesystem::path(folder) / L"Korvane" / L"Charger Update" / L"history.jsonl";
  }
  CoTaskMemFree(folder);
  return path;
}

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  const Bcrypt& bcrypt = SystemBcrypt();
  state_->ok =
      bcrypt.openAlgorithmProvider != nullptr &&
      BCRYPT_SUCCESS(bcrypt.openAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM,
                                                  nullptr, 0)) &&
      BCRYPT_SUCCESS(bcrypt.createHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  const Bcrypt& bcrypt = SystemBcrypt();
  if (state_->hash != nullptr) bcrypt.destroyHash(state_->hash);
  if (state_->algorithm != nullptr) bcrypt.closeAlgorithmProvider(state_->algorithm, 0);
}

bool Sha256::Ok() const { return state_->ok; }

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  // bcrypt takes at most a ULONG at a time.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  while (state_->ok && !bytes.empty()) {
    const std::size_t count = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    state_->ok = BCRYPT_SUCCESS(SystemBcrypt().hashData(
        state_->hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count), 0));
    bytes = bytes.subspan(count);
  }
}

std::string Sha256::FinishHex() {
  UCHAR digest[32];
  if (!state_->ok || !BCRYPT_SUCCESS(SystemBcrypt().finishHash(state_->hash, digest, sizeof digest, 0))) {
    state_->ok = false;
    return {};
  }
  state_->ok = false;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (UCHAR byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

}  // namespace korvane
