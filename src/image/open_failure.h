// Why an update file could not be opened, as the system said it, for people.
#pragma once

namespace korvane {

enum class OpenFailure { None, NoSuchFile, PermissionDenied, Other };

}  // namespace korvane
