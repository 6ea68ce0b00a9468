// The platform's side of korvane-update, one file per platform: its links to the
// chargers, its terminal, its interrupts and its file names. The commands themselves
// (cli_main.cpp) are the same everywhere.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/port_inventory.h"
#include "ui/console/charger_session.h"

namespace korvane::cli {

// The whole program: the commands, parsed from UTF-8 arguments. Returns the exit code.
int RunUpdater(int argc, const char* const* argv);

// Every present bridge, as the commands for many chargers list them.
std::unique_ptr<PortInventory> AllBridges();

// One charger's link and session on the calling thread (a WithSession).
void WithChargerSession(const FoundCharger& charger, const ConsoleOptions& options,
                        std::FILE* out, std::FILE* err,
                        const std::function<void(ChargerSession&)>& use);

// The one charger of info and flash: the first bridge found, or the port the user named
// (empty: none). Returns what `use` returns, or kExitUsage for a port not understood.
int WithFirstCharger(const std::string& port, const ConsoleOptions& options, std::FILE* out,
                     std::FILE* err, const std::function<int(ChargerSession&)>& use);

bool IsTerminal(std::FILE* stream);
// The terminal's width in columns; 0 when it is not known.
int TerminalColumns(std::FILE* stream);

// Ctrl-C (and, where there is one, the request to terminate) counted into `count`.
void CountInterrupts(std::atomic<int>& count);

// An update file named on the command line, as the window names files (UTF-16).
class UpdateFileName {
 public:
  explicit UpdateFileName(const std::string& name);
  ~UpdateFileName();
  UpdateFileName(const UpdateFileName&) = delete;
  UpdateFileName& operator=(const UpdateFileName&) = delete;

  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
  int heldOpen_ = -1;  // a descriptor the path names instead of the file's own name
};

}  // namespace korvane::cli
