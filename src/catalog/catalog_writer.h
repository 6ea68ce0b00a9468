// A catalogue as the maker's tool writes it: the fields in a fixed order, newest
// firmware first, indented, UTF-8 as it is (Chinese notes stay readable in the file).
#pragma once

#include <string>

#include "catalog/catalog.h"

namespace korvane {

// The JSON text, ending with a line end. ReadCatalog gives the same catalogue back.
std::string WriteCatalog(const Catalog& catalog);

}  // namespace korvane
