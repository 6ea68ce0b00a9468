// `korvane-update inspect`: what an update file decodes to and whether its blocks fit.
#pragma once

#include <cstdio>
#include <filesystem>

namespace korvane {

class EventSink;

// With `events`, the findings are one "result" event instead of lines.
int InspectUpdateFile(const std::filesystem::path& file, bool hex, std::FILE* out, std::FILE* err,
                      EventSink* events = nullptr);

}  // namespace korvane
