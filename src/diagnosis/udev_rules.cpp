#include "diagnosis/udev_rules.h"

#include <fstream>
#include <map>
#include <system_error>

namespace korvane {
namespace {

namespace fs = std::filesystem;

bool Masks(const fs::path& file) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    return fs::read_symlink(file, ec) == "/dev/null";
  }
  return fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0;
}

}  // namespace

std::vector<RulesFile> EffectiveRules(const fs::path& root) {
  std::map<std::string, RulesFile> byName;
  for (const std::string& folder : kUdevRulesFolders) {
    const fs::path dir = root / folder.substr(1);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (it->path().extension() != ".rules" || byName.count(name) != 0) continue;
      byName[name] = RulesFile{name, folder + "/" + name, it->path(), Masks(it->path())};
    }
  }
  std::vector<RulesFile> files;
  for (auto& [name, file] : byName) files.push_back(std::move(file));
  return files;
}

std::optional<RulesFile> FindRulesFile(const fs::path& root, const std::string& name) {
  for (RulesFile& file : EffectiveRules(root)) {
    if (file.name == name) return std::move(file);
  }
  return std::nullopt;
}

std::vector<std::string> RuleLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line, joined;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      joined += line;
      continue;
    }
    joined += line;
    const auto first = joined.find_first_not_of(" \t");
    if (first != std::string::npos && joined[first] != '#') lines.push_back(joined.substr(first));
    joined.clear();
  }
  return lines;
}

}  // namespace korvane
