// The history on Windows: the user's local application data folder, and bcrypt's digest.
#include "history/history_platform.h"

#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>

namespace korvane {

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
  state_->ok =
      BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM,
                                                 nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

bool Sha256::Ok() const { return state_->ok; }

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  // bcrypt takes at most a ULONG at a time.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  while (state_->ok && !bytes.empty()) {
    const std::size_t count = bytes.size() < kMostAtOnce ? bytes.size() : kMostAtOnce;
    state_->ok = BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data()),
                                               static_cast<ULONG>(count), 0));
    bytes = bytes.subspan(count);
  }
}

std::string Sha256::FinishHex() {
  UCHAR digest[32];
  if (!state_->ok || !BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest, sizeof digest, 0))) {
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
