// Why an update file could not be opened, or could not be read as one, as the system said
// it, for people.
#pragma once

namespace korvane {

enum class OpenFailure { None, NoSuchFile, PermissionDenied, Folder, Other };

}  // namespace korvane
