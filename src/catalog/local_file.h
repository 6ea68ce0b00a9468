// A catalogue, signature or firmware file on this computer, read whole within a limit,
// through the update file's own opening (image/raw_file.h): a folder, FIFO or device is
// refused before it could block, and the limit holds even for a file still growing.
#pragma once

#include <cstddef>
#include <filesystem>

#include "catalog/fetcher.h"

namespace korvane {

FetchResult ReadLocalFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace korvane
