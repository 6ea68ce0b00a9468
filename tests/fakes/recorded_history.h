// An update history that keeps the records it is given, in order, for the tests to read.
#pragma once

#include <vector>

#include "core/update_record.h"

namespace korvane::testing {

class RecordedHistory final : public UpdateHistory {
 public:
  void Append(const UpdateRecord& record) override { records.push_back(record); }
  std::vector<UpdateRecord> records;
};

}  // namespace korvane::testing
