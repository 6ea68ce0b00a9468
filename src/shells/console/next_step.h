// What the command line adds, on lines of their own, after the exact text an update or a
// query ended with: where it failed, and what an owner does next. The windows' boxes stay
// as they are.
#pragma once

#include <cstdint>
#include <string>

#include "core/update_ending.h"

namespace korvane {

// How far the image went and how it is built, for the place a failure names.
struct ImageFigures {
  std::int32_t length = 0;  // bytes
  std::int32_t blocks = 0;  // 0 when not known
};

// "Failed at block 2 of 5, offset 86 of the image's 527 bytes."; empty when the ending
// names no place (success, a refused file, nothing ready, a stop, which says its own).
std::string WhereItFailed(const UpdateEnding& ending, const ImageFigures& image);

// What the next step is told in terms of.
struct NextStepWords {
  std::string file;  // the update file as given on the command line; empty: "FILE"
  // How this charger is updated again after putting it in update mode; empty: by running
  // the same update again (the one charger of flash).
  std::string again;
};

// "Next: ..."; empty where there is nothing to add (success, a declined question, a
// refused file, whose message says it all, and a stop, which says its own).
std::string NextStep(EndReason reason, const NextStepWords& words = {});

// A word as typed in a shell or a command prompt: in double quotes unless it is plain.
std::string ShellWord(const std::string& word);

// "`korvane-update flash SOURCE --port PORT`", the port quoted where a shell needs it: how
// one charger among several is updated again on its own. `source` is already in a shell's
// words (a quoted file, or --latest and the like).
std::string UpdateAloneCommand(const std::string& source, const std::string& port);

}  // namespace korvane
