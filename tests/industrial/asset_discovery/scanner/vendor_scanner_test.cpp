/*
 * Tests how a network endpoint's MAC address is turned into a number, looked up among vendor
 * prefixes and reported through a callback. A test adds YAML vendor rules to the fixture's rule
 * set, builds the scanner over the compiled database, scans endpoints, and then compares what the
 * recording callback collected. Rules have to be added before the build step, because that step
 * compiles them. One test scans more addresses than the scanner keeps answers for and takes its
 * expected result straight from the database, so a wrongly kept answer shows up as a difference.
 */
#include "mac_vendor/vendor_scanner.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "scanning_fixture.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using ::testing::IsEmpty;

// The prefixes go into a YAML flow list unchanged, so the caller writes the quotes: "'00:1A:2B'"
// becomes vendor_mac_list: ['00:1A:2B']. The vendor name carries the id, which lets a test tell
// from "Vendor 2" which rule was reported.
std::string VendorRule(uint32_t id, const std::string& prefixes) {
  return RuleWith(
      id, "host: {vendor: Vendor " + std::to_string(id) + "}, vendor_mac_list: [" + prefixes + "]");
}

api8::PacketEndpoint Endpoint(std::string_view mac) {
  api8::PacketEndpoint endpoint;
  endpoint.mac = Mac(mac);
  endpoint.port = 80;
  return endpoint;
}

class VendorScannerTest : public ::testing::Test {
 protected:
  // Call once the rules are added: the rules are compiled before the scanner is created over their
  // database. The scanner is handed the address of callback_, so a test reads its reports there.
  void Build() {
    rules_.Compile();
    scanner_ = VendorScanner::Create(rules_.VendorDb(), &callback_, rules_.Context());
  }

  // Dereferences the lookup result unchecked, so the text must already be in the index.
  uint32_t IdOf(std::string_view text) { return rules_.Index().FindKey(text)->id; }

  // Members are destroyed in reverse order, so scanner_ goes first, while the rule set and the
  // callback it was created with still exist. Keep it declared last.
  RuleSet rules_;
  RecordingCallback callback_;
  std::unique_ptr<VendorScanner> scanner_;
};

TEST(MacAddressValueTest, ReadsTheFirstByteAsTheMostSignificant) {
  EXPECT_EQ(MacAddressValue(Endpoint("00:1a:2b:3c:4d:5e")), 0x001A2B3C4D5Eu);
  EXPECT_EQ(MacAddressValue(Endpoint("ff:ff:ff:ff:ff:fe")), 0xFFFFFFFFFFFEu);
}

TEST_F(VendorScannerTest, TheLongestPrefixIsReportedOnceAsTwoReports) {
  rules_.Vendor(VendorRule(1, "'00:1A:2B'")).Vendor(VendorRule(2, "'00:1A:2B:3C'"));
  Build();
  scanner_->Scan(Endpoint("00:1a:2b:3c:4d:5e"), 12000005);

  // Both rules match the scanned address, but only rule 2, with four prefix bytes against three,
  // may appear in the calls.
  const call::OnHost header{2, 0, 0, 0};
  const call::LocalizedAttribute vendor{kHostVendorKeyId, IdOf("Vendor 2"), 7};
  EXPECT_EQ(callback_.Calls(),
            (std::vector<CallbackCall>{header, vendor, header, vendor,
                                       call::LocalizedAttribute{4, IdOf("Model 2"), 7}}));
}

TEST_F(VendorScannerTest, AMissReportsNothing) {
  rules_.Vendor(VendorRule(1, "'00:1A:2B'"));
  Build();
  // The address shares two bytes with the prefix and differs in the third, 2c against 2b, so a
  // partly matching prefix must not count.
  scanner_->Scan(Endpoint("00:1a:2c:00:00:01"), 0);
  EXPECT_THAT(callback_.Calls(), IsEmpty());
}

// The scanner keeps the last answers of the database: hits and misses of more addresses than it
// keeps, over and over and in both orders, each report as the database gives it. The zero
// address comes first, while every kept answer is still empty.
TEST_F(VendorScannerTest, RepeatedAddressesReportWhatTheDatabaseFinds) {
  rules_.Vendor(VendorRule(1, "'00:1A:2B'"))
      .Vendor(VendorRule(2, "'00:1A:2B:3C'"))
      .Vendor(VendorRule(3, "'00:00:00'"));
  Build();
  std::vector<std::string> macs{"00:00:00:00:00:00"};
  for (int i = 0; i < 24; ++i) {
    // The three prefixes give the three outcomes in turn: the four-byte rule 2, the shorter rule 1
    // because the fourth byte is 00, and a miss because the third byte is 2c.
    const char* prefix = i % 3 == 0 ? "00:1a:2b:3c" : (i % 3 == 1 ? "00:1a:2b:00" : "00:1a:2c:3c");
    // The byte i makes each address distinct, and i * 7 stays within two hex digits: the largest
    // is 23 * 7 = 161, or a1.
    macs.push_back(fmt::format("{}:{:02x}:{:02x}", prefix, i, i * 7));
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t n = 0; n < macs.size(); ++n) {
      // Round 1 walks the list backwards, so the addresses scanned last in round 0 come again at
      // once, when their answers are the likeliest to be still kept.
      const std::string& mac = macs[round == 1 ? macs.size() - 1 - n : n];
      callback_.Clear();
      scanner_->Scan(Endpoint(mac), 0);
      const auto* rule = rules_.VendorDb()->FindRule(MacAddressValue(Endpoint(mac)));
      // A hit of these rules sends two headers.
      const std::vector<uint32_t> expected =
          rule == nullptr ? std::vector<uint32_t>{}
                          : std::vector<uint32_t>{rule->common.id, rule->common.id};
      EXPECT_EQ(ReportedRules(callback_), expected) << mac << " round " << round;
    }
  }
}

TEST_F(VendorScannerTest, ADatabaseWithoutPrefixTablesReportsNothing) {
  rules_.Vendor(VendorRule(1, "'not a prefix'"));
  Build();
  // Guards the premise: if the malformed prefix did compile into a table, the empty report below
  // would only show an ordinary miss.
  ASSERT_FALSE(rules_.VendorDb()->IsCompiled());
  scanner_->Scan(Endpoint("00:1a:2b:00:00:01"), 0);
  EXPECT_THAT(callback_.Calls(), IsEmpty());
}

TEST_F(VendorScannerTest, CreationRefusesANullDatabase) {
  try {
    VendorScanner::Create(nullptr, &callback_, rules_.Context());
    FAIL() << "created";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(), "Unable to create vendor scanner. Invalid vendor database");
  }
}

}  // namespace
}  // namespace asset_discovery::test
