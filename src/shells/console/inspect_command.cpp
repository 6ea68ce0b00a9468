/*
 * Checks an update file without sending it and shows what it holds. RunInspect loads the file,
 * walks its block chain, tells the fingerprint and the figures, and only then asks for a refusal,
 * so a refused file still shows what could be read from it. The json pointer picks the form: when
 * it is null, figures and verdict are printed as text, otherwise they are merged into one result
 * event. Both forms apply the Decoded test before they use the image's figures.
 */
#include "shells/console/inspect_command.h"

#include <string>

#include "image/block_chain.h"
#include "image/sha256.h"
#include "image/update_file.h"
#include "shells/console/charger_options.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"
#include "shells/console/update_file_verdict.h"

namespace korvane {
namespace {

// Whether the file's digit pairs mean anything: not for a text that is no update file,
// nor for one cut off at the image store's size.
bool Decoded(const UpdateFile& file) {
  return file.readWhole && !file.foreign && file.check.refusal != FileRefusal::TooLarge;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The two sizes, named for what they are, and the blocks the image walks through.
void PrintFigures(const UpdateFile& file, const BlockChain& chain, bool hex, std::FILE* out) {
  // Nothing is printed for a file that was not read whole; one read whole but not decoded gets its
  // text size alone.
  if (!file.readWhole) return;
  std::fprintf(out, "file size:  %s (the text: digit pairs and line ends)\n",
               Plural(file.bytes.size(), "byte", "bytes").c_str());
  if (!Decoded(file)) return;
  const FirmwareImage& image = *file.image;
  std::fprintf(out, "image size: %s (what the charger receives), in %s%s\n",
               Plural(static_cast<std::size_t>(image.length), "byte", "bytes").c_str(),
               Plural(chain.blocks.size(), "block", "blocks").c_str(),
               chain.endsAtLength ? "" : " before the chain breaks");
  int number = 0;
  for (const Block& block : chain.blocks) {
    std::fprintf(out, "  block %d: offset %d, %d bytes\n", ++number, block.offset, block.size);
  }
  if (!hex) return;
  // Sixteen bytes to a row after their hex offset, the last row cut at the image's end: 20 bytes
  // give row 000000 with 16 and row 000010 with 4.
  for (std::int32_t at = 0; at < image.length; at += 16) {
    std::fprintf(out, "%06x ", static_cast<unsigned>(at));
    for (std::int32_t i = at; i < at + 16 && i < image.length; ++i) {
      std::fprintf(out, " %02x", image.data[static_cast<std::size_t>(i)]);
    }
    std::fputc('\n', out);
  }
}

// The result event's figures: the image's length and its blocks, once decoded.
nlohmann::json FigureFields(const UpdateFile& file, const BlockChain& chain) {
  // An empty object rather than null: merging it into the result's fields adds nothing, where a
  // null would throw.
  if (!Decoded(file)) return nlohmann::json::object();
  nlohmann::json blocks = nlohmann::json::array();
  for (const Block& block : chain.blocks) blocks.push_back({{"offset", block.offset}, {"size", block.size}});
  return {{"length", file.image->length}, {"blocks", std::move(blocks)}};
}

}  // namespace

CLI::App* SetUpInspect(CLI::App& app, InspectArguments& args) {
  CLI::App* inspect = app.add_subcommand(
      "inspect", "Check an update file as flash checks it, and show its sizes, blocks and SHA-256");
  AddUpdateFileOptions(*inspect, args.update);
  inspect->add_flag("--hex", args.hex, "Also print the decoded bytes");
  inspect->add_flag("--json", args.json, kJsonHelp);
  inspect->footer("Exit codes: 0 flash would install the file, 2 usage error, 4 the file cannot be "
                  "read or is refused (as flash refuses it).");
  return inspect;
}

int RunInspect(const InspectArguments& args, ConsolePlatform& platform) {
  JsonEvents events(stdout);
  EventSink* const json = args.json ? &events : nullptr;
  // Under --json the text for people goes to stderr, so that stdout carries only events.
  std::FILE* const out = args.json ? stderr : stdout;
  const std::filesystem::path path = platform.UpdateFilePath(args.update.file);
  UpdateFile file = LoadUpdateFile(path);
  file.name = FileNameAsGiven(args.update.file);
  // The image is read here before any refusal is known, so LoadUpdateFile must set it for refused
  // files too.
  const BlockChain chain = WalkBlockChain(*file.image);

  TellFingerprint(file, {}, out, json);
  if (json == nullptr) PrintFigures(file, chain, args.hex, out);
  const std::optional<std::string> expected =
      args.update.sha256 ? ParseSha256(*args.update.sha256) : std::nullopt;
  if (const auto refused = RefusalOf(file, path, expected)) {
    std::fflush(out);  // the figures before the refusal, where both reach one terminal
    TellRefusal(*refused, stderr, json, FigureFields(file, chain));
    return kExitBadFile;
  }
  if (json == nullptr) {
    std::fprintf(out, "The blocks end exactly at the image's end: flash would install this file.\n");
  } else {
    nlohmann::json fields = ResultFields({UpdateOutcome::Succeeded, EndReason::None}, kExitSuccess);
    // Adds length and blocks beside the outcome and exit code; the keys do not clash, so nothing
    // is overwritten.
    fields.update(FigureFields(file, chain));
    json->Emit("result", {}, std::move(fields));
  }
  return kExitSuccess;
}

}  // namespace korvane
