// One history record as it is stored: a JSON object on one line.
//
//   {"started":"2026-12-17T16:03:48Z","ended":"2026-12-17T16:04:20Z",
//    "program":"korvane-update","version":"1.2.0","charger":"SILICON_LABS-0001 1-1.2",
//    "port":"COM3","firmware_before":"V 1.05-C",
//    "file":{"name":"example.tp","size":1234,"sha256":"..."},
//    "outcome":"failed","reason":"block_crc_error","block":2,"offset":202}
//
// "reason" is null after a success; "step", "block" and "offset" appear only when the
// ending names them; "charger", "port", "firmware_before", "size" and "sha256" are null
// when not known.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/update_record.h"

namespace korvane {

// Kept in the order above, so that a person reading the file finds the times first.
nlohmann::ordered_json RecordJson(const UpdateRecord& record);
// "2026-12-17T16:03:48Z": UTC, to the second.
std::string IsoTime(WallTime time);
// The stored name of an outcome: "succeeded", "not_connected", "refused_file",
// "declined", "failed".
std::string_view OutcomeName(UpdateOutcome outcome);

}  // namespace korvane
