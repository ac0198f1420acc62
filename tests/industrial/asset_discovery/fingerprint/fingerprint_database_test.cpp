#include "fingerprint/fingerprint_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/precondition.h"
#include "fingerprint_rule_fixture.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kApiVersion = 8;

// The ids of a bucket's rules in bucket order; empty for no bucket.
std::vector<uint32_t> BucketIds(const FingerprintDatabase& database, FingerprintKey key) {
  std::vector<uint32_t> ids;
  if (const FingerprintDatabase::RuleList* rules = database.FindBucket(key)) {
    for (const FingerprintRule& rule : *rules) {
      ids.push_back(rule.common.id);
    }
  }
  return ids;
}

const FingerprintKey kSyn(0, kTcpFlagSyn, false);
const FingerprintKey kSynAck(0, kTcpFlagSyn | kTcpFlagAck, false);
const FingerprintKey kDfSynOptions(kIpFlagDf, kTcpFlagSyn, true);
const FingerprintKey kPshAck(0, kTcpFlagPsh | kTcpFlagAck, false);

class FingerprintDatabaseTest : public ::testing::Test {
 protected:
  // Rule `id` for SYN segments with TTL 64, followed by `keys`.
  FingerprintRule Syn(uint32_t id, const std::string& keys = "") {
    return reader_.Rule(id, std::string(kSynRule) + keys);
  }

  // The message of a refused rule.
  std::string Refusal(const FingerprintRule& rule) {
    try {
      database_.AddRule(rule);
    } catch (const AssetException& error) {
      return error.what();
    }
    return "added";
  }

  FingerprintRuleReader reader_;
  RuleFilter filter_{kApiVersion, ProductArea::kPlexa};
  FingerprintDatabase database_{&filter_};
};

TEST_F(FingerprintDatabaseTest, IgnoresRulesTheFilterRefusesAndKeepsTheirIdsFree) {
  database_.AddRule(Syn(1, ", api_from: 9"));
  database_.AddRule(Syn(1, ", area: [brask]"));
  EXPECT_EQ(database_.FindBucket(kSyn), nullptr);
  database_.Compile();
  EXPECT_FALSE(database_.IsCompiled());

  database_.AddRule(Syn(1, ", api_to: 8"));
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1));
}

TEST_F(FingerprintDatabaseTest, IdsAreUniqueOverAllBuckets) {
  database_.AddRule(Syn(4));
  EXPECT_EQ(Refusal(reader_.Rule(4, "ttl: [[128]], tcp_flags: [psh, ack], tcp_win_size: [[1]]")),
            "Invalid fingerprint rules file format. Rule id \"4\" already exist");
  EXPECT_EQ(database_.FindBucket(kPshAck), nullptr);
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(4));
}

TEST_F(FingerprintDatabaseTest, SameKeyPortsAndProgramIsADuplicateWhateverTheAttributes) {
  database_.AddRule(Syn(1, ", ports: {dst: [[80]]}"));
  database_.AddRule(Syn(2, ", ports: {dst: [[81]]}"));
  // Other message, confidence and attribute (its id gives it another description).
  const FingerprintRule twin = reader_.Read(
      "{id: 3, confidence: 10, message: other, asset: {type: software, key: AssetKey_Model, "
      "description: Other}, ports: {dst: [[81]]}, " +
      std::string(kSynRule) + "}");
  EXPECT_EQ(Refusal(twin),
            "Invalid fingerprint rules file format. Duplicate rules \"2\" <=> \"3\"");
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1, 2));

  // The refused id stays free.
  database_.AddRule(Syn(3, ", ports: {dst: [[81]], src: [[1]]}"));
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1, 2, 3));
}

TEST_F(FingerprintDatabaseTest, ADuplicateNamesTheStoredRuleItRepeats) {
  const std::string fin = "ttl: [[64]], tcp_flags: [fin], tcp_win_size: [[8192]]";
  database_.AddRule(Syn(1, ", ports: {dst: [[80]]}"));
  database_.AddRule(Syn(2, ", ports: {dst: [[81]]}"));
  database_.AddRule(Syn(3));
  database_.AddRule(Syn(4, ", ports: {src: [[80]]}"));
  database_.AddRule(reader_.Rule(5, fin));  // a bucket sorted before the SYN bucket

  struct Case {
    uint32_t id;
    std::string keys;
    uint32_t stored;
  };
  const std::vector<Case> cases{
      {10, std::string(kSynRule) + ", ports: {dst: [[81]]}", 2},
      {11, std::string(kSynRule) + ", ports: {dst: [[80]]}", 1},
      {12, std::string(kSynRule), 3},
      {13, std::string(kSynRule) + ", ports: {src: [[80]]}", 4},
      {14, fin, 5},
      {15, std::string(kSynRule) + ", ports: {dst: [[81]]}", 2},  // refusals left no trace
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(reader_.Rule(c.id, c.keys)),
              "Invalid fingerprint rules file format. Duplicate rules \"" +
                  std::to_string(c.stored) + "\" <=> \"" + std::to_string(c.id) + "\"")
        << c.keys;
  }
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1, 2, 3, 4));

  // Rules stored after the refusals are found as well.
  database_.AddRule(Syn(10, ", ports: {dst: [[82]]}"));
  EXPECT_EQ(Refusal(Syn(20, ", ports: {dst: [[82]]}")),
            "Invalid fingerprint rules file format. Duplicate rules \"10\" <=> \"20\"");
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1, 2, 3, 4, 10));
}

TEST_F(FingerprintDatabaseTest, OtherKeysPortsOrProgramsAreNoDuplicates) {
  database_.AddRule(Syn(1));
  database_.AddRule(reader_.Rule(2, "ttl: [[64]], tcp_flags: [syn, ack], tcp_win_size: [[8192]]"));
  database_.AddRule(Syn(3, ", ports: {src: [[80]]}"));
  database_.AddRule(Syn(4, ", ports: {dst: [[80]]}"));
  database_.AddRule(Syn(5, ", filter: 'tcp[13] != 0'"));
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1, 3, 4, 5));
  EXPECT_THAT(BucketIds(database_, kSynAck), ElementsAre(2));
}

TEST_F(FingerprintDatabaseTest, BucketsAreFoundByExactKeyInWhateverOrderTheyCame) {
  EXPECT_EQ(database_.FindBucket(kSyn), nullptr);  // empty database

  // Added out of key order, interleaved, so that bisection finds them only if kept sorted.
  const std::vector<std::pair<uint32_t, std::string>> rules{
      {10, "ip_flags: [df], tcp_flags: [syn], tcp_options: [mss]"},
      {20, "tcp_flags: [psh, ack]"},
      {30, "tcp_flags: [syn]"},
      {40, "ip_flags: [df], tcp_flags: [syn], tcp_options: [mss, nop]"},
      {50, "tcp_flags: [syn, ack]"},
      {60, "tcp_flags: [syn], filter: 'tcp[13] != 0'"},
  };
  for (const auto& [id, keys] : rules) {
    database_.AddRule(reader_.Rule(id, "ttl: [[64]], tcp_win_size: [[8192]], " + keys));
  }
  EXPECT_THAT(BucketIds(database_, kDfSynOptions), ElementsAre(10, 40));
  EXPECT_THAT(BucketIds(database_, kPshAck), ElementsAre(20));
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(30, 60));
  EXPECT_THAT(BucketIds(database_, kSynAck), ElementsAre(50));

  for (const FingerprintKey missing :
       {FingerprintKey(), FingerprintKey(0, kTcpFlagSyn, true),
        FingerprintKey(0, kTcpFlagAck, false), FingerprintKey(kIpFlagDf, kTcpFlagSyn, false),
        FingerprintKey(0xFF, 0xFF, true)}) {
    EXPECT_EQ(database_.FindBucket(missing), nullptr) << missing.value();
  }
}

TEST_F(FingerprintDatabaseTest, StoresCopiesWithProgramsOfTheirOwn) {
  std::optional<FingerprintRule> rule = Syn(1);
  database_.AddRule(*rule);
  const FingerprintRule& stored = database_.FindBucket(kSyn)->front();
  EXPECT_NE(stored.program.get()->bf_insns, rule->program.get()->bf_insns);
  rule.reset();
  EXPECT_TRUE(RuleAccepts(stored, Ethernet().Ttl(64).Tcp().Syn().Window(8192).Build()));
  EXPECT_FALSE(RuleAccepts(stored, Ethernet().Ttl(64).Tcp().Syn().Window(8193).Build()));
}

TEST_F(FingerprintDatabaseTest, FailedCopyLeavesTheDatabaseAsItWas) {
  FingerprintRule broken = Syn(1);
  broken.filterText = "tcp[";
  EXPECT_EQ(Refusal(broken), "Invalid fingerprint rule format. Unable to compile bpf-filter");
  EXPECT_EQ(database_.FindBucket(kSyn), nullptr);
  database_.AddRule(Syn(1));  // the id was not taken
  EXPECT_THAT(BucketIds(database_, kSyn), ElementsAre(1));
}

TEST_F(FingerprintDatabaseTest, CompiledOnceItHoldsARule) {
  database_.AddRule(Syn(1));
  EXPECT_FALSE(database_.IsCompiled());
  database_.Compile();
  EXPECT_TRUE(database_.IsCompiled());
}

TEST(FingerprintDatabaseCreationTest, NullFilterFailsThePrecondition) {
  EXPECT_THROW(FingerprintDatabase(nullptr), PreconditionFailure);
}

// Factories may load their rules on several threads at once; every copy compiles its text.
TEST(FingerprintDatabaseThreadTest, DatabasesFilledConcurrentlyGetCorrectPrograms) {
  constexpr uint32_t kRules = 40;
  FingerprintRuleReader reader;
  std::vector<FingerprintRule> sources;
  for (uint32_t id = 1; id <= kRules; ++id) {
    sources.push_back(reader.Rule(
        id, "ttl: [[" + std::to_string(id) + "]], tcp_flags: [syn], tcp_win_size: [[" +
                std::to_string(1000 + id) + "], [mss*2]], " + "tcp_options: [mss, nop, ws]"));
  }
  const RuleFilter filter(kApiVersion, ProductArea::kAny);
  std::vector<std::unique_ptr<FingerprintDatabase>> databases;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 2; ++thread) {
    databases.push_back(std::make_unique<FingerprintDatabase>(&filter));
  }
  for (const auto& database : databases) {
    threads.emplace_back([&sources, &database] {
      for (const FingerprintRule& rule : sources) {
        database->AddRule(rule);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  const FingerprintKey key(0, kTcpFlagSyn, true);
  for (const auto& database : databases) {
    const FingerprintDatabase::RuleList* rules = database->FindBucket(key);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), sources.size());
    for (uint32_t i = 0; i < kRules; ++i) {
      const FingerprintRule& stored = (*rules)[i];
      const auto expected = sources[i].program.instructions();
      const auto actual = stored.program.instructions();
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual.begin(), actual.end(),
                             [](const bpf_insn& a, const bpf_insn& b) {
                               return a.code == b.code && a.jt == b.jt && a.jf == b.jf &&
                                      a.k == b.k;
                             }))
          << stored.common.id;
      const auto ttl = static_cast<uint8_t>(i + 1);
      const auto segment = [ttl](uint16_t window) {
        return Ethernet().Ttl(ttl).Tcp().Syn().Window(window).TcpOptions(
            TcpOptionList().Mss(700).Nop().WindowScale(2));
      };
      EXPECT_TRUE(RuleAccepts(stored, segment(1001 + i).Build()));
      EXPECT_TRUE(RuleAccepts(stored, segment(1400).Build()));
      EXPECT_FALSE(RuleAccepts(stored, segment(1400).Ttl(ttl + 1).Build()));
    }
  }
}

}  // namespace
}  // namespace asset_discovery::test
