/*
 * Checks catalogue signatures at two levels. The fixture's tests sign one text and pass it to
 * VerifyCatalogSignature with a list of keys, expecting the name of the key that matched or the
 * reason for refusal: bad form, no matching key or no keys at all. The last test goes down to
 * ParseDerSignature with encodings built byte by byte, so that each rule of the form can be broken
 * by itself.
 */
#include "catalog/signature_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "catalog/der_signature.h"
#include "support/catalog_signer.h"

namespace korvane {
namespace {

using testing::AsBytes;
using testing::CatalogSigner;

// Held as fixed text because the signature covers exact bytes: parsing and dumping it again could
// change the spacing and so break the match.
const std::string kCatalogue = R"({"format": 1, "published": "2026-12-17T23:55:14Z", "firmware": []})";

// Three signers, of which two are in the key list; stranger_ makes well-formed signatures with a
// key the list lacks.
class SignatureCheckTest : public ::testing::Test {
 protected:
  CatalogSigner maker_;
  CatalogSigner replacement_;
  CatalogSigner stranger_;
  // Must stay below the signers: members are initialised in the order they are declared, and this
  // one calls maker_ and replacement_.
  std::vector<TrustedKey> keys_{maker_.Trusted("maker"), replacement_.Trusted("replacement")};
};

TEST_F(SignatureCheckTest, AcceptsTheExactBytesSignedByATrustedKey) {
  const SignatureCheck check = VerifyCatalogSignature(AsBytes(kCatalogue), maker_.Sign(kCatalogue), keys_);
  EXPECT_TRUE(check.Valid()) << DescribeSignatureProblem(check.problem);
  EXPECT_EQ(check.keyName, "maker");
}

// A key can be replaced: catalogues signed with either key the build trusts pass.
TEST_F(SignatureCheckTest, AcceptsTheSecondTrustedKeyAndNamesIt) {
  // The signer is second in the list, so a check that gave up after the first key would fail.
  const SignatureCheck check = VerifyCatalogSignature(AsBytes(kCatalogue), replacement_.Sign(kCatalogue), keys_);
  EXPECT_TRUE(check.Valid());
  EXPECT_EQ(check.keyName, "replacement");
}

TEST_F(SignatureCheckTest, RefusesAnyChangedByte) {
  const std::vector<std::uint8_t> signature = maker_.Sign(kCatalogue);
  // Samples bytes 0, 7, 14 and so on. Flipping the lowest bit guarantees that the byte differs
  // from the signed one.
  for (std::size_t at = 0; at < kCatalogue.size(); at += 7) {
    std::string changed = kCatalogue;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_EQ(VerifyCatalogSignature(AsBytes(changed), signature, keys_).problem, SignatureProblem::NoKeyMatches)
        << "byte " << at;
  }
  // A trailing newline leaves the JSON's meaning alone but is still refused, as the bytes are no
  // longer those signed.
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue + "\n"), signature, keys_).problem,
            SignatureProblem::NoKeyMatches);
}

TEST_F(SignatureCheckTest, RefusesAKeyItDoesNotTrust) {
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), stranger_.Sign(kCatalogue), keys_).problem,
            SignatureProblem::NoKeyMatches);
  // With no keys to try, the answer is a problem of its own and not NoKeyMatches.
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), maker_.Sign(kCatalogue), {}).problem,
            SignatureProblem::NoTrustedKey);
}

TEST_F(SignatureCheckTest, RefusesASignatureWhoseOwnBytesAreSpoilt) {
  const std::vector<std::uint8_t> good = maker_.Sign(kCatalogue);
  // A changed byte inside r or s keeps the form and breaks the signature; one in the
  // DER frame breaks the form; an empty, cut or lengthened file is no signature.
  std::vector<std::uint8_t> inR = good;
  // Bytes 0 to 3 are the sequence's tag and length and the first integer's tag and length, so byte
  // 10 lies within r and no length changes.
  inR[10] ^= 0x01;
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), inR, keys_).problem, SignatureProblem::NoKeyMatches);
  std::vector<std::uint8_t> frame = good;
  // 0x31 is the DER tag of a set, where a sequence, 0x30, is required.
  frame[0] = 0x31;
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), frame, keys_).problem, SignatureProblem::Malformed);
  std::vector<std::uint8_t> longer = good;
  // The sequence's own length still ends before this byte, so the parser must also insist that
  // nothing follows.
  longer.push_back(0);
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), longer, keys_).problem, SignatureProblem::Malformed);
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), std::vector<std::uint8_t>(good.begin(), good.end() - 1), keys_)
                .problem,
            SignatureProblem::Malformed);
  EXPECT_EQ(VerifyCatalogSignature(AsBytes(kCatalogue), {}, keys_).problem, SignatureProblem::Malformed);
}

// The build trusts the maker's key from packaging/catalog-keys/ and, built for the
// tests, the tests' key, marked as such.
TEST(TrustedKeys, HoldTheMakersKeyAndInThisBuildTheTestKey) {
  const auto keys = TrustedKeys();
  // With fewer than two keys, front and back would be the same key or none. The checks below rely
  // on the order: a key not for tests first, the tests' key last.
  ASSERT_GE(keys.size(), 2u);
  EXPECT_FALSE(keys.front().forTests);
  EXPECT_TRUE(keys.back().forTests);
  // 0x04 opens an uncompressed curve point, in which both coordinates follow in full.
  for (const TrustedKey& key : keys) EXPECT_EQ(key.point[0], 0x04) << key.name;
}

// Every encoding another DER reader might also take is refused, so that each platform
// accepts the same files.
TEST(DerSignature, TakesOnlyTheStrictEncoding) {
  using Bytes = std::vector<std::uint8_t>;
  // Full width with the top bit clear, so it is a positive integer that needs no leading zero.
  const Bytes one(32, 0x01);
  // Writes the content just as given, neither adding nor dropping a leading zero, so wrong
  // encodings can be made too. A single length byte serves up to 127 bytes; the longest content
  // here is 33.
  const auto integer = [](Bytes content) {
    Bytes out{0x02, static_cast<std::uint8_t>(content.size())};
    out.insert(out.end(), content.begin(), content.end());
    return out;
  };
  // The length covers both parts with their headers: two 32-byte integers give 34 + 34 = 68.
  const auto sequence = [](const Bytes& r, const Bytes& s) {
    Bytes out{0x30, static_cast<std::uint8_t>(r.size() + s.size())};
    out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), s.begin(), s.end());
    return out;
  };
  Bytes high(32, 0x80);  // needs its leading zero
  Bytes highPadded = high;
  highPadded.insert(highPadded.begin(), 0x00);
  const Bytes order{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};
  // r and s must lie below the order, so one less, ending in 0x50, is the largest value accepted.
  Bytes belowOrder = order;
  belowOrder.back() = 0x50;
  // The order starts with 0xFF, whose top bit would make it negative in DER. Without the zero in
  // front, the case would be refused for its sign and never reach the comparison with the order.
  Bytes orderPadded = order;
  orderPadded.insert(orderPadded.begin(), 0x00);
  Bytes belowOrderPadded = belowOrder;
  belowOrderPadded.insert(belowOrderPadded.begin(), 0x00);
  Bytes longForm = sequence(integer(one), integer(one));
  // 0x81 announces one further length byte, so 68 is now written in two bytes where one would do.
  // DER demands the shortest form.
  longForm.insert(longForm.begin() + 1, 0x81);

  struct Case {
    const char* name;
    Bytes der;
    bool valid;
  };
  // Nearly every row varies the first integer or the frame and keeps the rest well formed, so that
  // one rule decides. Thirty-three bytes of 0x01 are truly too wide, while highPadded also has 33
  // but its first is only the sign zero. In the one-integer row the lengths add up, leaving the
  // absent second integer as the fault.
  const Case cases[] = {
      {"plain", sequence(integer(one), integer(one)), true},
      {"short integers", sequence(integer({0x01}), integer({0x7F})), true},
      {"needed leading zero", sequence(integer(highPadded), integer(one)), true},
      {"just below the order", sequence(integer(belowOrderPadded), integer(one)), true},
      {"leading zero not needed", sequence(integer({0x00, 0x01}), integer(one)), false},
      {"leading zero missing (negative)", sequence(integer(high), integer(one)), false},
      {"zero", sequence(integer({0x00}), integer(one)), false},
      {"empty integer", sequence(integer({}), integer(one)), false},
      {"the order itself", sequence(integer(orderPadded), integer(one)), false},
      {"wider than 32 bytes", sequence(integer(Bytes(33, 0x01)), integer(one)), false},
      {"long-form length", longForm, false},
      {"one integer", Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, false},
      {"three integers", sequence(integer(one), sequence(integer(one), integer(one))), false},
      {"integer tag wrong", [&] { Bytes b = sequence(integer(one), integer(one)); b[2] = 0x03; return b; }(), false},
      {"sequence length short", [&] { Bytes b = sequence(integer(one), integer(one)); --b[1]; return b; }(), false},
      {"empty", Bytes{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDerSignature(c.der).has_value(), c.valid) << c.name;

  // The result puts r in bytes 0 to 31 and s in 32 to 63, each filled with zeros on the left. So r
  // = 1 lands in byte 31, and s loses its sign zero and starts with 0x80 at byte 32.
  const auto raw = ParseDerSignature(sequence(integer({0x01}), integer(highPadded)));
  ASSERT_TRUE(raw);
  EXPECT_EQ((*raw)[31], 0x01);
  EXPECT_EQ((*raw)[0], 0x00);
  EXPECT_EQ((*raw)[32], 0x80);
  EXPECT_EQ((*raw)[63], 0x80);
}

}  // namespace
}  // namespace korvane
