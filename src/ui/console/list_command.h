// `korvane-update list`: the charger bridges discovery sees, with their ports.
#pragma once

#include <cstdio>

namespace korvane {

class SnapshotInventory;

int ListBridges(SnapshotInventory& inventory, std::FILE* out, std::FILE* err);

}  // namespace korvane
