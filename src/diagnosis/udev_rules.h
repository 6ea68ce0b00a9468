// The udev rules files in effect: udev reads every *.rules file of its rules folders in
// the order of their names, and a file in an earlier folder hides one of the same name
// in a later folder; a file that is empty or a link to /dev/null hides it and adds
// nothing (the usual way to switch a packaged rule off).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Earlier folders win.
inline const std::vector<std::string> kUdevRulesFolders = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
    "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

struct RulesFile {
  std::string name;                // "70-korvane-charger.rules"
  std::string path;                // where the machine has it: "/usr/lib/udev/rules.d/..."
  std::filesystem::path location;  // where it is read from (under the root)
  bool masked = false;             // hidden by an empty file or a /dev/null link of this name
};

// Every rules file name found under the root's rules folders, with the file that counts
// for it, ordered by name.
std::vector<RulesFile> EffectiveRules(const std::filesystem::path& root);

// The project's own rule, as the package installs it; nullopt when no folder has it.
inline constexpr const char* kProjectRulesName = "70-korvane-charger.rules";
std::optional<RulesFile> FindRulesFile(const std::filesystem::path& root, const std::string& name);

// The lines of a rules file that are not comments, joined continuations included.
std::vector<std::string> RuleLines(const std::filesystem::path& file);

}  // namespace korvane
