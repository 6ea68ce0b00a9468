// `korvane-update history [--last N] [--json]`: the user's update history, as a table
// (newest last) or as the records are stored.
#pragma once

#include <cstdio>
#include <filesystem>

namespace CLI {
class App;
}

namespace korvane {

struct HistoryArguments {
  int last = 0;  // 0: every record
  bool json = false;
};

// Adds the subcommand and its options to `app`.
CLI::App* AddHistoryCommand(CLI::App& app, HistoryArguments& args);
int RunHistory(const HistoryArguments& args, const std::filesystem::path& file, std::FILE* out,
               std::FILE* err);

}  // namespace korvane
