// The update file read once: the text-mode rules over the bytes in memory, and what is
// derived from that one read (the image, its checks, the foreign-character scan, the
// digest), with the refusals of files that cannot be read whole.
#include "image/update_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/block_chain.h"
#include "image/sha256.h"
#include "image/text_bytes_source.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Everything the source delivers, asking for `chunk` characters at a time.
std::string Drain(TextBytesSource& source, std::size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  for (;;) {
    const std::size_t n = source.Read(buffer.data(), chunk);
    out.append(buffer, 0, n);
    if (n < chunk) return out;
  }
}

TEST(TextBytesSourceTest, TextModeRulesAreTheSameEverywhere) {
  struct Case {
    std::string stored;
    std::string delivered;
  };
  const Case cases[] = {
      {"0002ABCD\r\n", "0002ABCD\n"},
      {"0A\r\n0B0C", "0A\n0B0C"},
      {"1\r2", "1\r2"},          // a lone CR is kept
      {"12\r", "12\r"},          // also at the very end
      {"\r\r\n", "\r\n"},        // only the CR right before LF goes
      {"\n\r", "\n\r"},
      {"0A\x1A" "0B", "0A"},     // Ctrl-Z ends the input
      {"0A\r\x1A" "0B", "0A\r"},
      {"\x1A", ""},
      {"", ""},
      {std::string("A\0B", 3), std::string("A\0B", 3)},
      {"\x80\xFF\x1B", "\x80\xFF\x1B"},
  };
  for (const Case& c : cases) {
    // One character at a time puts the CR look-ahead across reads; larger chunks within one.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
      const std::vector<std::uint8_t> bytes = Bytes(c.stored);
      TextBytesSource source(bytes);
      EXPECT_EQ(Drain(source, chunk), c.delivered) << "chunk " << chunk << ", stored " << c.stored;
      EXPECT_FALSE(source.Failed());
    }
  }
}

class UpdateFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ready()); }
  fs::path Write(const std::string& bytes) {
    return dir_.Write("update" + std::to_string(files_++) + ".tp", bytes);
  }

  TempDir dir_{"korvane-tp"};
  int files_ = 0;
};

TEST_F(UpdateFileTest, UpdateFileWithLineEndDecodesToOneWellFormedBlock) {
  for (const char* stored : {"0002ABCD\r\n", "0002ABCD\n", "0002ABCD"}) {
    const UpdateFile file = LoadUpdateFile(Write(stored));
    ASSERT_TRUE(file.check.Accepted()) << stored;
    ASSERT_EQ(file.image->length, 4) << stored;
    EXPECT_EQ(file.image->data[2], 0xAB);
    EXPECT_EQ(file.image->data[3], 0xCD);
    const BlockChain chain = WalkBlockChain(*file.image);
    ASSERT_EQ(chain.blocks.size(), 1u);
    EXPECT_EQ(chain.blocks[0].size, 4);
    EXPECT_EQ(file.bytes, Bytes(stored));
    EXPECT_EQ(file.Size(), static_cast<std::int64_t>(std::string(stored).size()));
    EXPECT_FALSE(file.foreign.has_value());
  }
}

// Everything about the file comes from the one read: a file changed on disk afterwards
// changes nothing of what was taken.
TEST_F(UpdateFileTest, WhatWasReadStaysWhateverTheFileBecomes) {
  const fs::path path = Write("0002ABCD");
  const UpdateFile file = LoadUpdateFile(path);
  const std::string digest = file.sha256;
  dir_.Write(path.filename().string(), "0003ABCDEF");
  EXPECT_EQ(file.bytes, Bytes("0002ABCD"));
  EXPECT_EQ(file.image->length, 4);
  EXPECT_EQ(file.sha256, Sha256Hex(Bytes("0002ABCD")));
  EXPECT_EQ(file.sha256, digest);
}

TEST_F(UpdateFileTest, RefusalsSayWhyAndKeepNothingOfAFileNotReadWhole) {
  struct Case {
    const char* what;
    fs::path path;
    FileRefusal refusal;
    OpenFailure openFailure;
  };
  std::vector<Case> cases = {
      {"missing", dir_ / "absent.tp", FileRefusal::CannotOpen, OpenFailure::NoSuchFile},
      {"a folder", dir_.Folder("folder.tp"), FileRefusal::NotRegularFile, OpenFailure::Folder},
      {"empty", Write(""), FileRefusal::EmptyImage, OpenFailure::None},
      {"broken chain", Write("0001AA0005BBCC"), FileRefusal::BrokenChain, OpenFailure::None},
  };
  // A file that opens as a plain file but whose reads fail (Linux keeps one at hand): the
  // file is refused rather than taken as an empty update.
  if (fs::exists("/proc/self/mem")) {
    cases.push_back({"failing reads", "/proc/self/mem", FileRefusal::ReadFailed, OpenFailure::None});
  }
  for (const Case& c : cases) {
    const UpdateFile file = LoadUpdateFile(c.path);
    EXPECT_EQ(file.check.refusal, c.refusal) << c.what;
    if (c.refusal == FileRefusal::CannotOpen || c.refusal == FileRefusal::NotRegularFile) {
      EXPECT_EQ(file.check.openFailure, c.openFailure) << c.what;
    }
    EXPECT_EQ(file.name, c.path.filename().string()) << c.what;
    const bool readWhole = c.refusal == FileRefusal::EmptyImage || c.refusal == FileRefusal::BrokenChain;
    EXPECT_EQ(file.readWhole, readWhole) << c.what;
    EXPECT_EQ(file.sha256.empty(), !readWhole) << c.what;
  }
  EXPECT_EQ(LoadUpdateFile(dir_ / "x" / "absent.tp").check.openFailure, OpenFailure::NoSuchFile);
}

TEST_F(UpdateFileTest, TooManyPairsOrTooManyBytesAreRefusedWhole) {
  const UpdateFile pairs = LoadUpdateFile(Write(std::string(2 * kImageCapacity + 2, '0')));
  EXPECT_EQ(pairs.check.refusal, FileRefusal::TooLarge);
  const UpdateFile bytes = LoadUpdateFile(Write(std::string(kLargestUpdateFileBytes + 1, '\n')));
  EXPECT_EQ(bytes.check.refusal, FileRefusal::TooLarge);
  EXPECT_TRUE(bytes.bytes.empty());
}

TEST_F(UpdateFileTest, FirstForeignCharacterIsFoundInTheBytesRead) {
  const UpdateFile file = LoadUpdateFile(Write("0002AB\r\nCD#x"));
  ASSERT_TRUE(file.foreign.has_value());
  EXPECT_EQ(file.foreign->line, 2);
  EXPECT_EQ(file.foreign->column, 3);
  EXPECT_EQ(file.foreign->byte, '#');
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256Hex(Bytes("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex(Bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256Test, DigestsGivenOnTheCommandLine) {
  const std::string lower(64, 'a');
  EXPECT_EQ(ParseSha256(std::string(64, 'A')), lower);
  EXPECT_EQ(ParseSha256(std::string(32, '0') + std::string(32, 'f')), std::string(32, '0') + std::string(32, 'f'));
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
                                std::string(63, 'a') + " ", std::string()}) {
    EXPECT_EQ(ParseSha256(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace korvane::testing
