// korvane-catalog verify: what an updater would check, before publishing: the
// signature (against the built-in keys, or the public key given), the catalogue's form,
// and every listed file beside it, its size, SHA-256 and that it is an update file.
#include <cstdio>
#include <memory>

#include "catalog/catalog_json.h"
#include "catalog/catalog_limits.h"
#include "catalog/platform_crypto.h"
#include "catalog/signature_check.h"
#include "catalog/version_spelling.h"
#include "image/update_file.h"
#include "maker_commands.h"
#include "maker_files.h"
#include "pem_keys.h"

namespace korvane::maker {
namespace {

// Gives back the exit code as well as printing to stderr, so a failing step in RunVerify can end
// the command with a single return.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "korvane-catalog verify: %s\n", why.c_str());
  return kExitRefused;
}

// What is wrong with one listed file, or nothing.
std::optional<std::string> FileProblem(const std::filesystem::path& folder, const CatalogEntry& entry) {
  const UpdateFile file = LoadUpdateFile(folder / entry.file);
  // Comes first because the size and hash comparisons below mean something only for a file that
  // was read to its end.
  if (!file.readWhole) return DescribeRefusal(file.check);
  if (file.bytes.size() != entry.size) {
    return "has " + std::to_string(file.bytes.size()) + " bytes, the catalogue lists " + std::to_string(entry.size);
  }
  // An empty digest means there is nothing to compare; without this line it would be reported as a
  // mismatch with a blank hash.
  if (file.sha256.empty()) return "cannot compute SHA-256";
  if (file.sha256 != entry.sha256) return "its SHA-256 is " + file.sha256 + ", the catalogue lists " + entry.sha256;
  // Tested last, so a file whose size and hash agree with its entry still fails when its content
  // is not an update file.
  if (!file.check.Accepted()) return "is no update file: " + DescribeRefusal(file.check);
  return std::nullopt;
}

}  // namespace

int RunVerify(const VerifyArguments& args) {
  std::string why;
  const auto catalog = ReadWhole(args.catalog, kMaxCatalogBytes, why);
  if (!catalog) return Refuse(why);
  const std::filesystem::path signaturePath = SignaturePath(args.catalog);
  const auto signature = ReadWhole(signaturePath, kMaxSignatureBytes, why);
  if (!signature) return Refuse(why);

  // Declared outside the if block because keys may point at it, and the span does not own what it
  // views; it has to live until the signature check is done.
  TrustedKey given{"the key given", false, {}};
  std::span<const TrustedKey> keys = TrustedKeys();
  if (!args.key.empty()) {
    const auto point = ReadPublicPoint(args.key, why);
    if (!point) return Refuse(why);
    given.point = *point;
    // The given key replaces the built-in ones, so a catalogue signed only with a built-in key is
    // refused when another key is named.
    keys = std::span<const TrustedKey>(&given, 1);
  }
  // Works on the raw catalogue bytes, and before ReadCatalog, so only content with a valid
  // signature gets parsed.
  const SignatureCheck check = VerifyCatalogSignature(*catalog, *signature, keys);
  if (!check.Valid()) return Refuse(PathText(signaturePath) + ": " + DescribeSignatureProblem(check.problem));
  std::printf("%s: signature valid (%s)\n", PathText(signaturePath).c_str(),
              args.key.empty() ? ("key " + check.keyName).c_str() : PathText(args.key).c_str());

  const CatalogReading reading = ReadCatalog(*catalog);
  if (!reading.Ok()) return Refuse(PathText(args.catalog) + " is refused: " + DescribeFormatError(reading.error));
  std::printf("%s: format %d, published %s, %zu firmware\n", PathText(args.catalog).c_str(),
              reading.catalog->format, UtcTimeText(reading.catalog->published).c_str(),
              reading.catalog->firmware.size());

  std::error_code ec;
  // Listed files are looked up beside the catalogue, not in the working directory. Making the path
  // absolute first gives a bare file name a parent folder too.
  const std::filesystem::path folder = std::filesystem::absolute(args.catalog, ec).parent_path();
  int failed = 0;
  // Goes on after a bad file so that one run reports them all: with three entries and one
  // mismatch, three lines are printed, failed is 1 and the command is refused. An empty list
  // passes.
  for (const CatalogEntry& entry : reading.catalog->firmware) {
    const auto problem = FileProblem(folder, entry);
    std::printf("  %-8s %s: %s\n", CatalogVersionText(entry.version).c_str(), entry.file.c_str(),
                problem ? problem->c_str() : "size and SHA-256 match");
    if (problem) ++failed;
  }
  if (failed > 0) return Refuse(std::to_string(failed) + " listed file(s) do not match the catalogue");
  return kExitOk;
}

}  // namespace korvane::maker
