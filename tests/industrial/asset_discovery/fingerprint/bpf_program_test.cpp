#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "filter_test_util.h"
#include "fingerprint/bpf_compiler.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using FingerprintRules::CompileBpf;

static_assert(!std::is_copy_constructible_v<BpfProgram>);
static_assert(!std::is_copy_assignable_v<BpfProgram>);
static_assert(std::is_nothrow_move_constructible_v<BpfProgram>);
static_assert(std::is_nothrow_move_assignable_v<BpfProgram>);

bool SameInstructions(const BpfProgram& a, const BpfProgram& b) {
  const auto x = a.instructions();
  const auto y = b.instructions();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                    [](const bpf_insn& l, const bpf_insn& r) {
                      return l.code == r.code && l.jt == r.jt && l.jf == r.jf && l.k == r.k;
                    });
}

BpfProgram Compiled(const std::string& text) {
  BpfProgram program;
  EXPECT_TRUE(CompileBpf(text, program)) << text;
  return program;
}

TEST(CompileBpfTest, CompilesForEthernetFrames) {
  const BpfProgram program = Compiled("ip[8] == 64");
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.instructions().size(), program.get()->bf_len);
  EXPECT_TRUE(Accepts(program, Ethernet().Tcp().Ttl(64).Build()));
  EXPECT_FALSE(Accepts(program, Ethernet().Tcp().Ttl(65).Build()));
}

TEST(CompileBpfTest, RefusalLeavesTheProgramEmpty) {
  BpfProgram program = Compiled("tcp");
  for (const std::string text : {"tcp[", "ip and (", "tcp[0] ==", "ip[8] == 64)"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CompileBpf(text, program));
    EXPECT_TRUE(program.empty());
    EXPECT_TRUE(program.instructions().empty());
  }
  // libpcap would compile only the part before the NUL.
  EXPECT_FALSE(CompileBpf(std::string("tcp\0 and garbage", 16), program));
  EXPECT_TRUE(program.empty());
}

TEST(CompileBpfTest, EmptyTextAcceptsEveryFrame) {
  BpfProgram program;
  ASSERT_TRUE(CompileBpf("", program));
  EXPECT_TRUE(Accepts(program, Ethernet().Udp().Build()));
}

TEST(BpfProgramTest, MoveTransfersOwnershipAndEmptiesTheSource) {
  BpfProgram source = Compiled("tcp[13] == 2");
  const BpfProgram reference = Compiled("tcp[13] == 2");
  const bpf_insn* instructions = source.instructions().data();

  BpfProgram moved(std::move(source));
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): the moved-from state counts
  EXPECT_EQ(moved.instructions().data(), instructions);

  BpfProgram target = Compiled("udp");  // freed by the assignment (the leak checker sees)
  target = std::move(moved);
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(SameInstructions(target, reference));

  target = std::move(target);
  EXPECT_TRUE(SameInstructions(target, reference));

  target.Reset();
  EXPECT_TRUE(target.empty());
}

TEST(BpfProgramTest, RecompilingReplacesTheProgram) {
  BpfProgram program = Compiled("ip[8] == 64");
  ASSERT_TRUE(CompileBpf("ip[8] == 65", program));
  EXPECT_TRUE(SameInstructions(program, Compiled("ip[8] == 65")));
  EXPECT_FALSE(SameInstructions(program, Compiled("ip[8] == 64")));
}

// Factories may be created on several threads at once; every compilation must give the same
// program as a lone one.
TEST(CompileBpfTest, ConcurrentCompilationsGiveCorrectPrograms) {
  constexpr int kThreads = 8;
  constexpr int kFiltersPerThread = 40;
  auto filterText = [](int thread, int filter) {
    const int window = thread * kFiltersPerThread + filter + 1;
    return "(ip and (tcp[14:2] == " + std::to_string(window) +
           ") and ((tcp[12] >> 4) == 5)) or (vlan and (tcp[14:2] == " + std::to_string(window) +
           "))";
  };
  std::vector<std::vector<BpfProgram>> programs(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&programs, &filterText, t] {
        for (int f = 0; f < kFiltersPerThread; ++f) {
          BpfProgram program;
          if (CompileBpf(filterText(t, f), program)) {
            programs[t].push_back(std::move(program));
          }
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(programs[t].size(), static_cast<size_t>(kFiltersPerThread));
    for (int f = 0; f < kFiltersPerThread; ++f) {
      const auto window = static_cast<uint16_t>(t * kFiltersPerThread + f + 1);
      const BpfProgram& program = programs[t][f];
      EXPECT_TRUE(SameInstructions(program, Compiled(filterText(t, f))));
      EXPECT_TRUE(Accepts(program, Ethernet().Tcp().Window(window).Build()));
      EXPECT_TRUE(Accepts(program, Ethernet().Vlan(7).Tcp().Window(window).Build()));
      EXPECT_FALSE(Accepts(program, Ethernet().Tcp().Window(window + 1).Build()));
    }
  }
}

}  // namespace
}  // namespace asset_discovery::test
