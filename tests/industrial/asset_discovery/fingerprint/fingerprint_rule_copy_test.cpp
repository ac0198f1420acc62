#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "fingerprint/fingerprint_rule.h"
#include "fingerprint_rule_fixture.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

// Vectors and flat maps of rules must move them, never copy (and compile) them.
static_assert(std::is_nothrow_move_constructible_v<FingerprintRule>);
static_assert(std::is_nothrow_move_assignable_v<FingerprintRule>);

class FingerprintRuleCopyTest : public ::testing::Test {
 protected:
  FingerprintRule Ttl64Rule() {
    return reader_.Rule(
        5, "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[8192]], ports: {src: [[80]]}");
  }

  const Bytes ttl64_ = Ethernet().Ttl(64).Tcp().Syn().Window(8192).Build();
  const Bytes ttl65_ = Ethernet().Ttl(65).Tcp().Syn().Window(8192).Build();
  FingerprintRuleReader reader_;
};

TEST_F(FingerprintRuleCopyTest, CopyCompilesAProgramOfItsOwn) {
  std::optional<FingerprintRule> source = Ttl64Rule();
  const FingerprintRule copy(*source);
  EXPECT_EQ(copy.filterText, source->filterText);
  EXPECT_EQ(copy.key, source->key);
  EXPECT_EQ(copy.common.id, 5u);
  EXPECT_EQ(copy.common.src_ports, source->common.src_ports);
  ASSERT_EQ(copy.program.instructions().size(), source->program.instructions().size());
  EXPECT_NE(copy.program.get()->bf_insns, source->program.get()->bf_insns);

  source.reset();  // frees only the source's program
  EXPECT_TRUE(RuleAccepts(copy, ttl64_));
  EXPECT_FALSE(RuleAccepts(copy, ttl65_));
}

TEST_F(FingerprintRuleCopyTest, CopyAssignmentReplacesTheProgram) {
  FingerprintRule target =
      reader_.Rule(6, "ttl: [[65]], tcp_flags: [syn, ack], tcp_win_size: [[8192]]");
  {
    const FingerprintRule source = Ttl64Rule();
    target = source;
  }
  EXPECT_EQ(target.common.id, 5u);
  EXPECT_EQ(target.key, FingerprintKey(0, kTcpFlagSyn, false));
  EXPECT_TRUE(RuleAccepts(target, ttl64_));
  EXPECT_FALSE(RuleAccepts(target, ttl65_));
}

TEST_F(FingerprintRuleCopyTest, SourceWithoutProgramGivesCopyWithoutProgram) {
  // Neither text is compiled: an empty program or an empty text means nothing to compile.
  const FingerprintRule noProgram(CommonRule(nullptr), "not bpf (", FingerprintKey(), BpfProgram());
  EXPECT_TRUE(FingerprintRule(noProgram).program.empty());

  FingerprintRule noText = Ttl64Rule();
  noText.filterText.clear();
  const FingerprintRule copy(noText);
  EXPECT_TRUE(copy.program.empty());
  EXPECT_EQ(copy.common.id, 5u);
}

TEST_F(FingerprintRuleCopyTest, CopyOfATextThatNoLongerCompilesThrows) {
  FingerprintRule broken = Ttl64Rule();
  broken.filterText = "tcp[";
  try {
    const FingerprintRule copy(broken);
    ADD_FAILURE() << "copied";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(), "Invalid fingerprint rule format. Unable to compile bpf-filter");
  }

  FingerprintRule target = reader_.Rule(6, "ttl: [[65]], tcp_flags: [syn], tcp_win_size: [[1]]");
  EXPECT_THROW(target = broken, AssetException);
  EXPECT_EQ(target.common.id, 6u);
  EXPECT_TRUE(RuleAccepts(target, Ethernet().Ttl(65).Tcp().Syn().Window(1).Build()));
}

TEST_F(FingerprintRuleCopyTest, MoveTakesTheProgramAndLeavesNothingToFree) {
  FingerprintRule source = Ttl64Rule();
  const bpf_insn* instructions = source.program.get()->bf_insns;

  FingerprintRule moved(std::move(source));
  EXPECT_EQ(moved.program.get()->bf_insns, instructions);
  EXPECT_EQ(moved.key, FingerprintKey(0, kTcpFlagSyn, false));
  EXPECT_EQ(source.key, FingerprintKey());
  EXPECT_TRUE(source.program.empty());
  EXPECT_EQ(source.program.get()->bf_insns, nullptr);

  // The old program of the target is freed (the sanitizer build sees a leak otherwise).
  FingerprintRule target = reader_.Rule(6, "ttl: [[65]], tcp_flags: [ack], tcp_win_size: [[1]]");
  target = std::move(moved);
  EXPECT_EQ(target.program.get()->bf_insns, instructions);
  EXPECT_EQ(target.common.id, 5u);
  EXPECT_EQ(moved.key, FingerprintKey());
  EXPECT_TRUE(moved.program.empty());
  EXPECT_TRUE(RuleAccepts(target, ttl64_));
}

}  // namespace
}  // namespace asset_discovery::test
