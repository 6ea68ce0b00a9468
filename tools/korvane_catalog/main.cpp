// korvane-catalog: the maker's tool for the firmware catalogue the updaters fetch. It
// adds firmware files to the catalogue, signs it, and checks it as an updater would.
#include <CLI/CLI.hpp>

#include "korvane_version.h"
#include "maker_commands.h"

namespace {

// Printed at the end of the help. The exit codes named here repeat the kExit constants of
// maker_commands.h, so a change to one needs the other.
constexpr const char* kKeyHelp =
    "Make a key pair once, and keep the private half off any server:\n"
    "  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out catalog-private.pem\n"
    "  openssl pkey -in catalog-private.pem -pubout -out catalog-public.pem\n"
    "The updaters trust the public keys in packaging/catalog-keys/ of their source, read when\n"
    "they are built.\n"
    "Steps: put the *.tp file beside CATALOG.json, add it, sign, verify, then publish\n"
    "CATALOG.json, CATALOG.json.sig and the files together.\n"
    "Exit codes: 0 done, 1 refused or a check failed, 2 usage error.";

}  // namespace

// Declares the options of all three commands, each bound to a field of its argument struct, then
// parses and runs the chosen command, whose result is the exit code. CLI11 writes through
// references to these structs, so they must live until parsing is done.
int main(int argc, char** argv) {
  using namespace korvane::maker;
  CLI::App app{"korvane-catalog: makes, signs and checks the firmware catalogue (CATALOG.json)\n"
               "that the Korvane charger updaters fetch."};
  app.footer(kKeyHelp);
  app.set_version_flag("--version", std::string("korvane-catalog ") + KORVANE_VERSION);
  // Exactly one command must be given; a call without one fails in parsing and ends as a usage
  // error.
  app.require_subcommand(1);

  AddArguments add;
  CLI::App* const addCommand = app.add_subcommand(
      "add", "Add a firmware file that lies beside the catalogue (the first add makes the catalogue)");
  // Not checked for existence, unlike in sign and verify, because the first add creates the
  // catalogue.
  addCommand->add_option("catalog", add.catalog, "The catalogue, CATALOG.json")->required();
  addCommand->add_option("file", add.file, "The update file (*.tp), in the catalogue's folder")
      ->required()->check(CLI::ExistingFile);
  addCommand->add_option("--version", add.version, "Its version as the charger shows it, e.g. 1.06-C")
      ->required();
  addCommand->add_option("--notes-en", add.notesEnglish, "What it changes, in English");
  addCommand->add_option("--notes-zh", add.notesChinese, "What it changes, in Chinese");
  // Left out, the string stays empty and RunAdd takes today's date.
  addCommand->add_option("--released", add.released, "Its release date, e.g. 2026-12-17 (default: today, UTC)");

  SignArguments sign;
  CLI::App* const signCommand =
      app.add_subcommand("sign", "Write CATALOG.json.sig: the catalogue signed with the maker's private key");
  signCommand->add_option("catalog", sign.catalog, "The catalogue, CATALOG.json")->required()->check(CLI::ExistingFile);
  signCommand->add_option("--key", sign.key, "The private key (PEM, ECDSA P-256)")->required()->check(CLI::ExistingFile);

  VerifyArguments verify;
  CLI::App* const verifyCommand = app.add_subcommand(
      "verify", "Check the signature and every listed file's size and SHA-256, as an updater would");
  verifyCommand->add_option("catalog", verify.catalog, "The catalogue, CATALOG.json")->required()->check(CLI::ExistingFile);
  // Left out, the path stays empty, which stands for the built-in keys.
  verifyCommand->add_option("--key", verify.key, "Check against this public key (PEM) instead of the built-in keys")
      ->check(CLI::ExistingFile);

  try {
    // Parsing also throws for --help and --version. app.exit prints the fitting text and returns 0
    // for those two; CLI11's own numbers for real errors are all turned into kExitUsage.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // A subcommand converts to true when it was the one on the command line.
  if (*addCommand) return RunAdd(add);
  if (*signCommand) return RunSign(sign);
  if (*verifyCommand) return RunVerify(verify);
  // Not reached while require_subcommand(1) holds and each command has its line above; a new
  // subcommand needs one too.
  return kExitUsage;
}
