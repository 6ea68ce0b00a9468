// korvane-update: the charger updater for scripts, SSH sessions and machines without a
// desktop. It hosts the same main window object as the desktop programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/linux_link.h"
#include "korvane_version.h"
#include "ui/console/charger_session.h"
#include "ui/console/doctor_command.h"
#include "ui/console/exit_codes.h"
#include "ui/console/flash_all_command.h"
#include "ui/console/inspect_command.h"
#include "ui/console/list_command.h"
#include "image/update_file.h"
#include "protocol/update_texts.h"
#include "util/utf.h"

namespace {

constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  the update or the query failed (the message names the step)\n"
    "  2  usage error\n"
    "  3  no ready charger within --wait\n"
    "  4  the update file cannot be read or is refused\n";

struct ChargerArguments {
  std::string port;
  double waitSeconds = 30;
};

void AddChargerOptions(CLI::App& command, ChargerArguments& args) {
  command.add_option("--port", args.port,
                     "Open this serial device instead of looking for the charger's USB bridge");
  command.add_option("--wait", args.waitSeconds, "Seconds to wait for a ready charger (default 30)")
      ->check(CLI::Range(0.0, 86400.0));
}

std::uint32_t WaitMs(const ChargerArguments& args) {
  return static_cast<std::uint32_t>(args.waitSeconds * 1000.0);
}

// The window names files in UTF-16, while a Linux file name is any bytes. A name that
// does not survive the conversion reaches the update as the name of a descriptor held
// open on the file, so every file the user can name can be installed.
class UpdateFileName {
 public:
  explicit UpdateFileName(const std::string& name) : path_(korvane::FromUtf8(name)) {
    if (korvane::ToUtf8(path_) == name) return;
    fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) path_ = korvane::FromUtf8("/proc/self/fd/" + std::to_string(fd_));
  }
  ~UpdateFileName() {
    if (fd_ >= 0) ::close(fd_);
  }
  UpdateFileName(const UpdateFileName&) = delete;
  UpdateFileName& operator=(const UpdateFileName&) = delete;

  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
  int fd_ = -1;
};

// flash --all: the file is read and checked once, before any charger is touched, and
// the one image goes to every charger.
int FlashEveryCharger(const std::string& name, std::uint32_t waitMs, bool assumeYes) {
  const UpdateFileName file(name);
  const auto image = std::make_unique<korvane::FirmwareImage>();
  const korvane::UpdateFileCheck check = korvane::LoadUpdateFile(file.Path(), *image);
  if (!check.Accepted()) {
    std::fprintf(stderr, "%s\n%s\n", korvane::ToUtf8(korvane::kReadFileError).c_str(),
                 korvane::DescribeRefusal(check).c_str());
    return korvane::kExitBadFile;
  }
  if (!assumeYes) {
    const std::string question = korvane::ToUtf8(korvane::kInstallUpdate);
    if (::isatty(STDIN_FILENO) == 0) {
      std::fprintf(stderr, "%s Refused: no terminal to ask on; pass --yes to confirm.\n",
                   question.c_str());
      return korvane::kExitFailed;
    }
    std::fprintf(stderr, "%s (every charger present or appearing) [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[16] = "";
    if (std::fgets(answer, sizeof answer, stdin) == nullptr ||
        (answer[0] != 'y' && answer[0] != 'Y')) {
      return korvane::kExitFailed;
    }
  }
  korvane::LinuxInventory inventory;
  const korvane::ChargerRun run = [&image, waitMs](const korvane::FoundCharger& charger,
                                                   std::FILE* out, std::FILE* err) {
    korvane::LinuxLink link(charger.node);
    korvane::ConsoleOptions options;
    options.assumeYes = true;  // asked once above
    options.sleepInhibitor = &link.StayAwake();
    korvane::ChargerSession session(options, link.Device(), link.Clock(), link.Inventory(), out,
                                    err);
    link.ExplainPortRefusalsTo(session.Host());
    return korvane::FlashOnSession(session, *image, waitMs);
  };
  return korvane::FlashAll(inventory, waitMs, run, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the output that goes away (`| head`) must not end an update halfway:
  // the output is lost, the update goes on and its exit code still tells the outcome.
  ::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"korvane-update: installs firmware updates (*.tp files) on a Korvane charger\n"
               "connected through its USB bridge, and reads the charger's firmware version."};
  app.footer(kExitCodeHelp);
  app.set_version_flag("--version", std::string("korvane-update ") + KORVANE_VERSION);
  app.require_subcommand(1);

  auto* list = app.add_subcommand("list", "List the charger bridges that are present, with their ports");

  ChargerArguments infoArgs;
  auto* info = app.add_subcommand("info", "Wait for a charger in update mode and print its firmware version");
  AddChargerOptions(*info, infoArgs);

  ChargerArguments flashArgs;
  std::string flashFile;
  bool assumeYes = false;
  auto* flash = app.add_subcommand("flash", "Install an update file on a charger in update mode");
  flash->add_option("FILE", flashFile, "The update file (*.tp)")->required();
  AddChargerOptions(*flash, flashArgs);
  flash->add_flag("--yes,-y", assumeYes, "Install without asking \"Install Update?\"");
  bool all = false;
  flash->add_flag("--all", all,
                  "Install on every charger present, or appearing within --wait, all at once; "
                  "the question is asked once for all of them")
      ->excludes("--port");

  std::string inspectFile;
  bool hex = false;
  auto* inspect = app.add_subcommand("inspect", "Decode an update file and check its block chain");
  inspect->add_option("FILE", inspectFile, "The update file (*.tp)")->required();
  inspect->add_flag("--hex", hex, "Also print the decoded bytes");

  bool json = false;
  bool printRule = false;
  auto* doctor = app.add_subcommand(
      "doctor", "Check this computer for what keeps an update from working, and say how to fix it");
  doctor->add_flag("--json", json, "Print the findings as one JSON object");
  doctor->add_flag("--udev-rule", printRule, "Print the project's udev rule instead (its fixes install it)");
  doctor->footer("Exit codes: 0 nothing found stops an update, 1 something does.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? korvane::kExitSuccess : korvane::kExitUsage;
  }

  if (*inspect) return korvane::InspectUpdateFile(inspectFile, hex, stdout, stderr);
  if (*doctor) return printRule ? korvane::PrintUdevRule(stdout) : korvane::RunDoctor(json, stdout);
  if (*list) {
    korvane::LinuxInventory inventory;
    return korvane::ListBridges(inventory, stdout, stderr);
  }

  if (*flash && all) return FlashEveryCharger(flashFile, WaitMs(flashArgs), assumeYes);

  const ChargerArguments& args = *info ? infoArgs : flashArgs;
  korvane::LinuxLink link(args.port.empty() ? std::nullopt : std::optional<std::string>(args.port));
  korvane::ConsoleOptions options;
  options.assumeYes = assumeYes;
  options.interactive = ::isatty(STDIN_FILENO) != 0;
  options.progressBar = ::isatty(STDOUT_FILENO) != 0;
  winsize size{};
  if (options.progressBar && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    options.columns = size.ws_col;
  }
  options.sleepInhibitor = &link.StayAwake();
  korvane::ChargerSession session(options, link.Device(), link.Clock(), link.Inventory(), stdout,
                                  stderr);
  link.ExplainPortRefusalsTo(session.Host());
  if (*info) return session.PrintVersion(WaitMs(args));
  const UpdateFileName file(flashFile);
  return session.Flash(file.Path(), WaitMs(args));
}
