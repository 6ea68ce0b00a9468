// The update file as the commands take it: read whole and checked once, before any
// charger is touched or anything asked; a refusal says why and names the file.
#pragma once

#include <filesystem>
#include <optional>

#include "image/firmware_image.h"
#include "ui/console/json_events.h"

namespace korvane {

// Nothing when the file may be installed; else the exit code, after the window's refusal
// text and the reason on stderr and a "result" event on `events`.
std::optional<int> LoadUpdateImage(const std::filesystem::path& path, FirmwareImage& image,
                                   EventSink* events);

}  // namespace korvane
