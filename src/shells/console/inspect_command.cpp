#include "shells/console/inspect_command.h"

#include <memory>
#include <string>

#include "image/block_chain.h"
#include "image/firmware_image.h"
#include "image/update_file.h"
#include "shells/console/charger_options.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"

namespace korvane {
namespace {

void PrintHex(const FirmwareImage& image, std::FILE* out) {
  for (std::int32_t at = 0; at < image.length; at += 16) {
    std::fprintf(out, "%06x ", static_cast<unsigned>(at));
    for (std::int32_t i = at; i < at + 16 && i < image.length; ++i) {
      std::fprintf(out, " %02x", image.data[static_cast<std::size_t>(i)]);
    }
    std::fputc('\n', out);
  }
}

}  // namespace

int InspectUpdateFile(const std::filesystem::path& file, bool hex, std::FILE* out, std::FILE* err,
                      EventSink* events) {
  const auto refuse = [&](const std::string& why) {
    std::fprintf(err, "%s\n", why.c_str());
    if (events != nullptr) {
      events->Emit("result", {},
                   {{"outcome", "refused file"}, {"exit", kExitBadFile}, {"message", why}});
    }
    return kExitBadFile;
  };
  const UpdateFile read = LoadUpdateFile(file);
  switch (read.check.refusal) {
    case FileRefusal::CannotOpen:
    case FileRefusal::NotRegularFile:
      return refuse("Cannot open " + file.string());
    case FileRefusal::TooLarge:
      return refuse(file.string() + " is refused: it holds more than " +
                    std::to_string(kImageCapacity) + " bytes");
    case FileRefusal::ReadFailed:
      return refuse("Reading " + file.string() + " failed");
    case FileRefusal::None:
    case FileRefusal::EmptyImage:
    case FileRefusal::BrokenChain:
      break;
  }

  // The digest of the file's bytes, not of the decoded image: what a published
  // fingerprint names.
  const std::string& sha256 = read.sha256;
  const FirmwareImage* const image = read.image.get();
  const BlockChain chain = WalkBlockChain(*image);
  const int exitCode = chain.endsAtLength ? kExitSuccess : kExitFailed;
  if (events != nullptr) {
    nlohmann::json blocks = nlohmann::json::array();
    for (const Block& block : chain.blocks) {
      blocks.push_back({{"offset", block.offset}, {"size", block.size}});
    }
    events->Emit("result", {},
                 {{"outcome", chain.endsAtLength ? "chain ends at the length" : "chain broken"},
                  {"exit", exitCode},
                  {"length", image->length},
                  {"sha256", sha256},
                  {"blocks", std::move(blocks)},
                  {"broken_at", chain.endsAtLength ? nlohmann::json()
                                                   : nlohmann::json(chain.offendingOffset)}});
    return exitCode;
  }
  std::fprintf(out, "sha256: %s\n", sha256.c_str());
  std::fprintf(out, "length: %d bytes\nblocks: %zu\n", image->length, chain.blocks.size());
  for (const Block& block : chain.blocks) {
    std::fprintf(out, "  offset %d size %d\n", block.offset, block.size);
  }
  if (chain.endsAtLength) {
    std::fprintf(out, "chain: ends exactly at the length\n");
  } else {
    std::fprintf(out, "chain: broken: the block at offset %d reaches past the end (length %d)\n",
                 chain.offendingOffset, image->length);
  }
  if (hex) PrintHex(*image, out);
  return exitCode;
}

CLI::App* SetUpInspect(CLI::App& app, InspectArguments& args) {
  CLI::App* inspect = app.add_subcommand("inspect", "Decode an update file and check its block chain");
  inspect->add_option("FILE", args.file, "The update file (*.tp)")->required();
  inspect->add_flag("--hex", args.hex, "Also print the decoded bytes");
  inspect->add_flag("--json", args.json, kJsonHelp);
  inspect->footer("Exit codes: 0 the blocks end exactly at the length, 1 they do not, 2 usage "
                  "error, 4 the file cannot be read.");
  return inspect;
}

int RunInspect(const InspectArguments& args, ConsolePlatform& platform) {
  JsonEvents events(stdout);
  return InspectUpdateFile(platform.UpdateFilePath(args.file), args.hex,
                           args.json ? stderr : stdout, stderr, args.json ? &events : nullptr);
}

}  // namespace korvane
