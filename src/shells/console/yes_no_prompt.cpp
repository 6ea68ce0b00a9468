#include "shells/console/yes_no_prompt.h"

namespace korvane {

bool AskYesNo(const std::string& question, const std::string& detail, const Confirmation& how,
              std::FILE* ask, std::FILE* err) {
  if (how.assumeYes) return true;
  if (!how.interactive) {
    std::fprintf(err, "%s Refused: no terminal to ask on; pass --yes to confirm.\n", question.c_str());
    return false;
  }
  std::fprintf(ask, "%s%s [y/N] ", question.c_str(), detail.c_str());
  std::fflush(ask);
  char answer[16] = "";
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
    // Ended without an answer (Ctrl-C, the end of input): whatever is said next starts on
    // a line of its own.
    std::clearerr(stdin);
    std::fputc('\n', ask);
    std::fflush(ask);
    return false;
  }
  return answer[0] == 'y' || answer[0] == 'Y';
}

std::optional<std::string> QuestionCannotBeAsked(const Confirmation& how, bool json) {
  if (how.assumeYes) return std::nullopt;
  if (json) return "--json asks nothing: pass --yes to confirm the update";
  if (!how.interactive) {
    return "There is no terminal to ask \"Install Update?\" on (stdin is not one): pass --yes to "
           "confirm the update";
  }
  return std::nullopt;
}

}  // namespace korvane
