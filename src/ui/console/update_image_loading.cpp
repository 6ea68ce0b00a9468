#include "ui/console/update_image_loading.h"

#include "image/update_file.h"
#include "protocol/update_texts.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {

std::optional<int> LoadUpdateImage(const std::filesystem::path& path, FirmwareImage& image,
                                   EventSink* events) {
  const UpdateFileCheck check = LoadUpdateFile(path, image);
  if (check.Accepted()) return std::nullopt;
  const std::string why = DescribeRefusal(check);
  std::fprintf(stderr, "%s\n%s\n", ToUtf8(kReadFileError).c_str(), why.c_str());
  if (events != nullptr) {
    nlohmann::json fields = ResultFields(RefusalEnding(check), kExitBadFile);
    fields["message"] = why;
    events->Emit("result", {}, std::move(fields));
  }
  return kExitBadFile;
}

}  // namespace korvane
