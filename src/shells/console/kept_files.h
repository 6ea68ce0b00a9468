// The update files the command line has begun to send, kept in the user's cache by their
// SHA-256, so that a charger left without complete firmware is one command from working
// (`flash --again`) even when the file it was sent has gone. The newest few are kept.
#pragma once

#include <optional>
#include <string>

#include "image/update_file.h"

namespace korvane {

// Keeps a copy of the file's bytes; a file that cannot be kept is not kept, quietly.
void KeepFile(const UpdateFile& file);
// The kept file with this digest and name, read once and checked against the digest;
// nothing when none is kept or it no longer matches.
std::optional<UpdateFile> KeptFile(const std::string& sha256, const std::string& name);

}  // namespace korvane
