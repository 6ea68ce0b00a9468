// Whether the command line takes an update file, decided on its one read: what flash,
// station and inspect refuse and why, in the same words, with the same reason and exit
// code, so that a file inspect passes is a file flash sends. Also the fingerprint each of
// them tells first.
#pragma once

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/update_ending.h"
#include "core/update_record.h"
#include "image/update_file.h"

namespace korvane {

class EventSink;

struct RefusedUpdateFile {
  UpdateEnding ending;  // a file error with its reason (and where a chain breaks)
  std::string why;      // one line naming the file
  // The window's "Read File Error!" comes first, as the window shows it for this file;
  // not for a digest the user gave, which the window never checks.
  bool readFileError = true;
};

// The file's own name, without its folder, as the user typed it (the path read may be a
// descriptor's).
std::string FileNameAsGiven(const std::string& given);
// The path as given: the bytes of a Linux name, UTF-8 of a Windows one.
std::string PathAsGiven(const std::filesystem::path& path);

// "SHA-256 <hex>  <name>" on `human`, and a "fingerprint" event, once the file was read.
// With the catalogue's version and source in the event for a file taken from it.
void TellFingerprint(const UpdateFile& file, const FileOrigin& origin, std::FILE* human, EventSink* events);

// Nothing when the file may be installed. `path` is the file as given (empty for one taken
// from the catalogue, named by its own name); `expected` the
// digest --sha256 asked for, if any.
std::optional<RefusedUpdateFile> RefusalOf(const UpdateFile& file, const std::filesystem::path& path,
                                           const std::optional<std::string>& expected);

// The refusal on `err` (the window's text, then why), and its "result" event, with
// `extra` fields, on `events`.
void TellRefusal(const RefusedUpdateFile& refused, std::FILE* err, EventSink* events,
                 nlohmann::json extra = nlohmann::json::object());

}  // namespace korvane
