// The one question the command line asks ("Install Update?"), and how it is answered:
// --yes answers it, a terminal asks it, anything else refuses it and says how to confirm.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace korvane {

struct Confirmation {
  bool assumeYes = false;    // --yes
  bool interactive = false;  // stdin is a terminal: the question may be asked
};

// True to go on. The question goes to `ask` with "[y/N]" after `detail`; a refusal for want
// of a terminal is said on `err`.
bool AskYesNo(const std::string& question, const std::string& detail, const Confirmation& how,
              std::FILE* ask, std::FILE* err);

// Why the question could not be asked when its time came, said as a usage error before
// any file is read or any charger waited for: --json asks nothing, and without a terminal
// on stdin there is no one to ask. Nothing when it can be asked, or --yes answers it.
std::optional<std::string> QuestionCannotBeAsked(const Confirmation& how, bool json);

}  // namespace korvane
