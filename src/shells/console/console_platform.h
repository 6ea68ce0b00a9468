// What korvane-update needs of its platform: its links to the chargers, its terminal,
// its interrupts and its file names. One implementation per platform, in src/app; the
// commands themselves are the same everywhere.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "link/clock.h"
#include "session/charger_links.h"
#include "session/interrupt_rule.h"

namespace korvane {

class ConsolePlatform {
 public:
  virtual ~ConsolePlatform() = default;
  // Every bridge present, each charger on a link to its own port.
  virtual ChargerLinks& Links() = 0;
  // The one charger of info and flash: the first bridge found, or the port the user
  // named (empty: none). False, after saying why on `err`, for a port not understood.
  virtual bool WithFirstCharger(const std::string& port, SessionObserver& observer,
                                const ChargerLinks::Use& use, std::FILE* err) = 0;
  // The clock the commands for many chargers keep their own time by.
  virtual Clock& ProgramClock() = 0;
  virtual bool IsTerminal(std::FILE* stream) = 0;
  // The terminal's width in columns; 0 when it is not known.
  virtual int TerminalColumns(std::FILE* stream) = 0;
  // Ctrl-C (and, where there is one, the request to terminate) counted into `count`.
  virtual void CountInterrupts(std::atomic<int>& count) = 0;
  // For info and flash: Ctrl-C (and Ctrl-Break, and the request to terminate) counted as
  // stops, the terminal's hang-up (or the console's closing) as hang-ups; none of them
  // ends the program by itself, so the port is always closed as on a normal end.
  virtual void WatchInterrupts(InterruptCounts& counts) = 0;
  // An update file named on the command line (UTF-8), as the file system takes it.
  virtual std::filesystem::path UpdateFilePath(const std::string& name) = 0;
};

}  // namespace korvane
