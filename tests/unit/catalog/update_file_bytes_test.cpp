// An update file in memory decodes exactly as the same bytes read from disk.
#include "catalog/update_file_bytes.h"

#include <gtest/gtest.h>

#include <memory>

#include "image/update_file.h"
#include "image/update_file_text.h"
#include "support/catalog_signer.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

TEST(DecodeUpdateFile, GivesWhatReadingTheSameFileGives) {
  const std::string twoBlocks = "0002ABCD0001EF";
  const std::string cases[] = {
      twoBlocks,
      "0002AB\r\nCD",          // CR LF is one LF: a pair of "\n" and a digit
      "0002AB\rCD",            // a lone CR stays
      "0002ABCD\x1A" "garbage",  // Ctrl-Z ends the input
      "\r\r\n0002ABCD",
      "0002ABCD\r",
      "",                      // empty
      "0005ABCD",              // the chain runs past the end
      std::string(2 * kImageCapacity + 2, '0'),  // one pair too many
      "0001AB0000",
  };
  testing::TempDir folder;
  auto fromFile = std::make_unique<FirmwareImage>();
  auto fromBytes = std::make_unique<FirmwareImage>();
  for (const std::string& text : cases) {
    const auto path = folder.Write("file.tp", text);
    const UpdateFileCheck file = LoadUpdateFile(path, *fromFile);
    const UpdateFileCheck bytes = DecodeUpdateFile(testing::AsBytes(text), *fromBytes);
    const std::string name = text.substr(0, 20);
    EXPECT_EQ(bytes.refusal, file.refusal) << name;
    EXPECT_EQ(bytes.length, file.length) << name;
    EXPECT_EQ(bytes.brokenAt, file.brokenAt) << name;
    if (file.Accepted()) {
      EXPECT_TRUE(std::equal(fromBytes->data.begin(), fromBytes->data.begin() + fromBytes->length,
                             fromFile->data.begin()))
          << name;
    }
    const auto foreignInFile = FirstForeignCharacter(path);
    const auto foreignInBytes = FindForeignCharacter(testing::AsBytes(text));
    ASSERT_EQ(foreignInBytes.has_value(), foreignInFile.has_value()) << name;
    if (foreignInFile) {
      EXPECT_EQ(foreignInBytes->line, foreignInFile->line);
      EXPECT_EQ(foreignInBytes->column, foreignInFile->column);
      EXPECT_EQ(foreignInBytes->byte, foreignInFile->byte);
    }
  }
}

}  // namespace
}  // namespace korvane
