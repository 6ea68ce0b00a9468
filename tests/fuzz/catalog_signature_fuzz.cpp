// The signature file fed arbitrary bytes: the strict DER reader and the check behind it.
// What the reader accepts must be exactly the one encoding of its r and s (the model
// below writes it), so that no platform takes a file another refuses; and no arbitrary
// file is a valid signature over a catalogue by a trusted key.
#include <vector>

#include "catalog/der_signature.h"
#include "catalog/signature_check.h"
#include "fuzz/fuzz_input.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The DER form of one 32-byte scalar: no leading zero bytes, one zero added before a
// byte with its top bit set.
Bytes Integer(const std::uint8_t* scalar) {
  std::size_t start = 0;
  while (start < 31 && scalar[start] == 0) ++start;
  Bytes out{0x02, 0};
  if ((scalar[start] & 0x80) != 0) out.push_back(0);
  out.insert(out.end(), scalar + start, scalar + 32);
  out[1] = static_cast<std::uint8_t>(out.size() - 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  const std::span<const std::uint8_t> input(data, size);
  if (const auto raw = ParseDerSignature(input)) {
    const Bytes r = Integer(raw->data());
    const Bytes s = Integer(raw->data() + 32);
    Bytes der{0x30, static_cast<std::uint8_t>(r.size() + s.size())};
    der.insert(der.end(), r.begin(), r.end());
    der.insert(der.end(), s.begin(), s.end());
    FUZZ_CHECK(der == Bytes(input.begin(), input.end()));
  }
  static const std::uint8_t kCatalogue[] = R"({"format": 1, "published": "2026-12-17T23:55:14Z", "firmware": []})";
  const SignatureCheck check = VerifyCatalogSignature({kCatalogue, sizeof kCatalogue - 1}, input);
  FUZZ_CHECK(!check.Valid());
  return 0;
}
