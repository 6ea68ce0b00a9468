#include "charger_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::testing {
namespace {

using namespace sim;

using Bytes = std::vector<std::uint8_t>;

Bytes Block(std::uint16_t length, std::uint8_t fill) {
  Bytes block{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  block.insert(block.end(), length, fill);
  return block;
}

// A charger in update mode, driven the way the updater drives it.
class ChargerModelTest : public ::testing::Test {
 protected:
  void Start(ChargerSettings settings = {}) {
    model_.emplace(std::move(settings));
    model_->SetUpdateMode(true);
  }
  ChargerModel& Model() { return *model_; }
  Reaction Send(const Bytes& bytes) { return model_->Receive(bytes); }
  Bytes Reply(const Bytes& bytes) { return Send(bytes).reply; }

  // The five handshake commands; gives the replies to steps 4 and 5.
  Bytes Handshake() {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Reply({kKnock}), Bytes{kKnockReply});
    Bytes replies = Reply({kIdentify});
    const Bytes confirm = Reply({kKnock});
    replies.insert(replies.end(), confirm.begin(), confirm.end());
    return replies;
  }

  // The closing check's first poll: a lone byte, then silence.
  Reaction Close() {
    EXPECT_TRUE(Send({kStatusPoll}).reply.empty());
    EXPECT_TRUE(model_->AwaitingSilence());
    return model_->Silence();
  }

  std::optional<ChargerModel> model_;
};

TEST_F(ChargerModelTest, SilentUntilUpdateModeThenAnswersCommands) {
  model_.emplace(ChargerSettings{});
  for (const std::uint8_t command : {kStatusPoll, kIdentify, kKnock}) {
    EXPECT_TRUE(Reply({command}).empty()) << int{command};
  }
  model_->SetUpdateMode(true);

  const Bytes poll = Reply({kStatusPoll});
  ASSERT_EQ(poll.size(), 2u);
  EXPECT_EQ(poll[0] & 0xF0, 0xD0);
  EXPECT_EQ(Reply({kIdentify}), (Bytes{kVersionTag, 0x07, 1, 5, 2, 0x5A, 0xA5}));
  EXPECT_EQ(Reply({kKnock}), Bytes{kKnockReply});
  EXPECT_TRUE(Reply({0x42}).empty());

  model_->SetUpdateMode(false);
  EXPECT_TRUE(Reply({kStatusPoll}).empty());
}

TEST_F(ChargerModelTest, VersionBytesComeFromSettings) {
  ChargerSettings settings;
  settings.version = {2, 123, 25};
  Start(settings);
  const Bytes reply = Reply({kIdentify});
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[2], 2);
  EXPECT_EQ(reply[3], 123);
  EXPECT_EQ(reply[4], 25);
}

TEST_F(ChargerModelTest, UpdateAcceptsBlocksAndRecordsThemAtTheClosingCheck) {
  Start();
  EXPECT_EQ(Handshake(), (Bytes{kVersionTag, kKnockReply}));
  EXPECT_TRUE(Model().Transferring());

  // Blocks whose first length byte looks like a command stay block data, including
  // when the second length byte comes in a later read.
  const std::vector<Bytes> blocks{Block(3, 0xAA), Block(0, 0), Block(0xD400, 0x01), Block(0xD6FF, 0x02),
                                  Block(0xD701, 0x03)};
  Bytes expected;
  for (const Bytes& block : blocks) {
    EXPECT_EQ(Reply({block[0]}), Bytes{});
    EXPECT_TRUE(Model().AwaitingSilence());
    EXPECT_EQ(Reply(Bytes(block.begin() + 1, block.end())), Bytes{kBlockAccepted});
    EXPECT_FALSE(Model().AwaitingSilence());
    expected.insert(expected.end(), block.begin(), block.end());
  }
  EXPECT_EQ(Model().AcceptedBlocks(), 5);

  const Reaction closing = Close();
  ASSERT_EQ(closing.reply.size(), 2u);
  EXPECT_EQ(closing.reply[0], kClosingStatus);
  EXPECT_TRUE(closing.transferEnded);
  EXPECT_EQ(closing.transferred, expected);
  EXPECT_FALSE(Model().Transferring());

  // The rest of the closing check, and later polls, get the same two bytes.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Reply({kStatusPoll}), closing.reply);
}

TEST_F(ChargerModelTest, EmptyImageRecordsNothing) {
  Start();
  Handshake();
  const Reaction closing = Close();
  EXPECT_TRUE(closing.transferEnded);
  EXPECT_TRUE(closing.transferred.empty());
}

TEST_F(ChargerModelTest, BlocksArrivingTogetherAreEachAnswered) {
  Start();
  Handshake();
  Bytes both = Block(1, 0x10);
  const Bytes second = Block(2, 0x20);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(Reply(both), (Bytes{kBlockAccepted, kBlockAccepted}));
  EXPECT_EQ(Close().transferred, both);
}

TEST_F(ChargerModelTest, HandshakeNeedsThreeKnocksBeforeIdentify) {
  Start();
  Reply({kKnock});
  Reply({kKnock});
  EXPECT_EQ(Reply({kIdentify}).size(), 7u);  // a version query, not step 4
  EXPECT_EQ(Reply({kKnock}), Bytes{kKnockReply});
  EXPECT_FALSE(Model().Transferring());

  // A poll between identify and confirm breaks the handshake.
  for (int i = 0; i < 3; ++i) Reply({kKnock});
  EXPECT_EQ(Reply({kIdentify}), Bytes{kVersionTag});
  EXPECT_EQ(Reply({kStatusPoll}).size(), 2u);
  EXPECT_EQ(Reply({kKnock}), Bytes{kKnockReply});
  EXPECT_FALSE(Model().Transferring());
}

TEST_F(ChargerModelTest, LoneCommandOtherThanPollEndsTransferAndIsAnswered) {
  Start();
  Handshake();
  Reply(Block(1, 0x55));
  Send({kKnock});
  const Reaction reaction = Model().Silence();
  EXPECT_TRUE(reaction.transferEnded);
  EXPECT_EQ(reaction.transferred, Block(1, 0x55));
  EXPECT_EQ(reaction.reply, Bytes{kKnockReply});
  // That knock counts towards a new handshake.
  Reply({kKnock});
  Reply({kKnock});
  EXPECT_EQ(Reply({kIdentify}), Bytes{kVersionTag});
}

TEST_F(ChargerModelTest, SilenceOutsideALoneByteChangesNothing) {
  Start();
  EXPECT_TRUE(Model().Silence().reply.empty());
  Handshake();
  Send({0x00, 0x05, 0x01});  // a partial block
  EXPECT_FALSE(Model().AwaitingSilence());
  EXPECT_FALSE(Model().Silence().transferEnded);
  EXPECT_EQ(Reply({0x02, 0x03, 0x04, 0x05}), Bytes{kBlockAccepted});
}

TEST_F(ChargerModelTest, LeavingUpdateModeOrLosingTheLinkEndsTheTransfer) {
  Start();
  Handshake();
  Reply(Block(2, 0x66));
  Send({0x00, 0x09});
  Reaction left = Model().SetUpdateMode(false);
  EXPECT_TRUE(left.transferEnded);
  EXPECT_EQ(left.transferred, Block(2, 0x66));
  Model().SetUpdateMode(true);
  EXPECT_EQ(Reply({kStatusPoll})[0], kReadyStatus);  // commands again, no half block

  Handshake();
  Reply(Block(1, 0x77));
  Reaction lost = Model().LinkLost();
  EXPECT_TRUE(lost.transferEnded);
  EXPECT_EQ(lost.transferred, Block(1, 0x77));
  EXPECT_FALSE(Model().Transferring());
}

// Replies to the blocks of one transfer under each block fault.
struct BlockFaultCase {
  const char* name;
  Faults faults;
  std::vector<Bytes> sends;       // blocks in the order the updater sends them
  Bytes replies;                  // one entry per send; 0 means no reply
  int accepted;
  bool unplugs;
};
// Keeps CTest's names for these cases readable and stable.
void PrintTo(const BlockFaultCase& c, std::ostream* out) { *out << c.name; }

class BlockFaultTest : public ChargerModelTest, public ::testing::WithParamInterface<BlockFaultCase> {};

TEST_P(BlockFaultTest, RepliesToEachSend) {
  const BlockFaultCase& c = GetParam();
  ChargerSettings settings;
  settings.faults = c.faults;
  Start(settings);
  // Every update meets the same faults: run the transfer twice.
  for (int update = 0; update < 2; ++update) {
    Handshake();
    bool unplugged = false;
    for (std::size_t i = 0; i < c.sends.size(); ++i) {
      const Reaction reaction = Send(c.sends[i]);
      const Bytes expected = c.replies[i] == 0 ? Bytes{} : Bytes{c.replies[i]};
      EXPECT_EQ(reaction.reply, expected) << "update " << update << ", send " << i + 1;
      unplugged = unplugged || reaction.unplug;
    }
    EXPECT_EQ(unplugged, c.unplugs);
    EXPECT_EQ(Model().AcceptedBlocks(), c.accepted);
    if (unplugged) {
      EXPECT_FALSE(Model().Transferring());
      Model().LinkLost();
    } else {
      EXPECT_TRUE(Close().transferEnded);
    }
  }
}

Faults CrcOn(int block) {
  Faults f;
  f.crcErrorBlocks.insert(block);
  return f;
}
Faults BadOn(int block, int count) {
  Faults f;
  f.badReplyBlocks[block] = count;
  return f;
}
Faults NoReplyOn(int block) {
  Faults f;
  f.noReplyBlocks.insert(block);
  return f;
}
Faults UnplugOn(int block) {
  Faults f;
  f.unplugBlocks.insert(block);
  return f;
}
Faults BadThenCrc() {
  Faults f = BadOn(1, 1);
  f.crcErrorBlocks.insert(1);
  return f;
}

const Bytes kA = Block(4, 0xA0);
const Bytes kB = Block(5, 0xB0);
const Bytes kC = Block(6, 0xC0);

INSTANTIATE_TEST_SUITE_P(
    ModelFaults, BlockFaultTest,
    ::testing::Values(
        BlockFaultCase{"none", {}, {kA, kB, kC}, {0x11, 0x11, 0x11}, 3, false},
        BlockFaultCase{"crc_on_2", CrcOn(2), {kA, kB}, {0x11, 0x12}, 1, false},
        // Three unusable replies, then the fourth send is accepted; the block after it
        // is block 3, unharmed.
        BlockFaultCase{"bad_3_on_2", BadOn(2, 3), {kA, kB, kB, kB, kB, kC}, {0x11, 0x13, 0x13, 0x13, 0x11, 0x11}, 3,
                       false},
        BlockFaultCase{"bad_4_on_1", BadOn(1, 4), {kA, kA, kA, kA}, {0x13, 0x13, 0x13, 0x13}, 0, false},
        BlockFaultCase{"bad_then_crc", BadThenCrc(), {kA, kA}, {0x13, 0x12}, 0, false},
        BlockFaultCase{"no_reply_on_3", NoReplyOn(3), {kA, kB, kC}, {0x11, 0x11, 0}, 2, false},
        BlockFaultCase{"unplug_on_2", UnplugOn(2), {kA, kB}, {0x11, 0}, 1, true}),
    [](const ::testing::TestParamInfo<BlockFaultCase>& param) { return std::string(param.param.name); });

TEST_F(ChargerModelTest, UnplugFaultStopsAtTheBlockAndDropsWhatFollows) {
  ChargerSettings settings;
  settings.faults = UnplugOn(1);
  Start(settings);
  Handshake();
  Bytes two = kA;
  two.insert(two.end(), kB.begin(), kB.end());
  const Reaction reaction = Send(two);
  EXPECT_TRUE(reaction.unplug);
  EXPECT_TRUE(reaction.reply.empty());
  EXPECT_TRUE(reaction.transferEnded);
  EXPECT_TRUE(reaction.transferred.empty());
}

struct HandshakeFaultCase {
  const char* name;
  Faults faults;
  Bytes stepReplies;  // replies to steps 4 and 5
  bool transfers;
};
void PrintTo(const HandshakeFaultCase& c, std::ostream* out) { *out << c.name; }

class HandshakeFaultTest : public ChargerModelTest, public ::testing::WithParamInterface<HandshakeFaultCase> {};

TEST_P(HandshakeFaultTest, StepsFourAndFive) {
  const HandshakeFaultCase& c = GetParam();
  ChargerSettings settings;
  settings.faults = c.faults;
  Start(settings);
  EXPECT_EQ(Handshake(), c.stepReplies);
  EXPECT_EQ(Model().Transferring(), c.transfers);
  // A failed handshake leaves the charger taking commands: the updater's next poll is
  // answered at once, not taken as a block.
  if (!c.transfers) {
    EXPECT_EQ(Reply({kStatusPoll}).size(), 2u);
  }
}

Faults WrongIdentify() {
  Faults f;
  f.wrongIdentifyReply = true;
  return f;
}
Faults WrongConfirm() {
  Faults f;
  f.wrongConfirmReply = true;
  return f;
}

INSTANTIATE_TEST_SUITE_P(ModelFaults, HandshakeFaultTest,
                         ::testing::Values(HandshakeFaultCase{"none", {}, {kVersionTag, kKnockReply}, true},
                                           // Step 5's knock then counts as a first knock.
                                           HandshakeFaultCase{"wrong_identify", WrongIdentify(),
                                                              {kWrongIdentify, kKnockReply}, false},
                                           HandshakeFaultCase{"wrong_confirm", WrongConfirm(),
                                                              {kVersionTag, kWrongConfirm}, false}),
                         [](const ::testing::TestParamInfo<HandshakeFaultCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(ChargerModelTest, ShortVersionAndGarbagePolls) {
  ChargerSettings settings;
  settings.faults.shortVersion = true;
  settings.faults.garbagePolls = true;
  Start(settings);
  const Bytes version = Reply({kIdentify});
  EXPECT_EQ(version, (Bytes{kVersionTag, 0x07, 1, 5, 2, 0x5A}));
  for (int i = 0; i < 6; ++i) {
    const Bytes poll = Reply({kStatusPoll});
    ASSERT_EQ(poll.size(), 2u);
    EXPECT_NE(poll[0] & 0xF0, 0xD0) << "poll " << i;
  }
  // The handshake itself is unaffected.
  EXPECT_EQ(Handshake(), (Bytes{kVersionTag, kKnockReply}));
}

}  // namespace
}  // namespace korvane::testing
