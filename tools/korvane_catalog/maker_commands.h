// korvane-catalog's three commands, each in its own file. Each prints what it did on
// stdout, or why not on stderr, and returns the program's exit code.
#pragma once

#include <filesystem>
#include <string>

namespace korvane::maker {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // a file refused, a check failed
inline constexpr int kExitUsage = 2;

struct AddArguments {
  std::filesystem::path catalog;
  std::filesystem::path file;
  std::string version;
  std::string notesEnglish;
  std::string notesChinese;
  std::string released;  // YYYY-MM-DD; empty: today (UTC)
};
int RunAdd(const AddArguments& args);

struct SignArguments {
  std::filesystem::path catalog;
  std::filesystem::path key;
};
int RunSign(const SignArguments& args);

struct VerifyArguments {
  std::filesystem::path catalog;
  std::filesystem::path key;  // empty: the keys built into this program
};
int RunVerify(const VerifyArguments& args);

}  // namespace korvane::maker
