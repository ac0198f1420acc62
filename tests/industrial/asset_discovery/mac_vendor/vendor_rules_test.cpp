#include "mac_vendor/vendor_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace_levels.h"
#include "support/recording_tracer.h"
#include "support/rule_text_reader.h"
#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kRuleId = 7;

struct Entry {
  uint64_t value;
  uint64_t digits;
  std::string text;
  bool operator==(const Entry&) const = default;
  friend void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{0x" << std::hex << entry.value << std::dec << ", " << entry.digits << ", \""
         << entry.text << "\"}";
  }
};

std::vector<Entry> Entries(const VendorTable& table) {
  std::vector<Entry> entries;
  for (const MacPrefixEntry& entry : table) {
    entries.push_back({entry.value, entry.digits, entry.text});
  }
  return entries;
}

std::string BadMac(std::string_view trimmed) {
  return "[VendorRules] CreateVendorTable Invalid vendor rule format. Bad mac \"" +
         std::string(trimmed) + "\" for rule id \"7\"";
}

std::string Repeated(std::string_view text) {
  return "[VendorRules] CreateVendorTable Invalid vendor rule format. Mac \"" + std::string(text) +
         "\" already exist for rule id \"7\"";
}

TEST(VendorTableTest, AcceptedTextsGiveValueDigitsAndTextAsWritten) {
  const std::vector<Entry> cases{
      {0x1A2B, 6, "00:1a:2B"},
      {0x1A2B, 6, " 00:1A:2B\t"},
      {0x1A2BC, 7, "00:1A:2B:C"},
      {0xF, 1, "F"},
      {0xAB, 2, "ab"},
      {0x1122334455, 12, "00:11:22:33:44:55"},
      {0xFFFFFFFFFFFF, 12, "FF:FF:FF:FF:FF:FF"},
      {0xFFFFFFFFFFF, 11, "FF:FF:FF:FF:FF:F"},
  };
  for (const Entry& c : cases) {
    test::RecordingTracer tracer;
    const std::vector<std::string> texts{c.text};
    EXPECT_THAT(Entries(VendorRules::CreateVendorTable(kRuleId, texts, &tracer)), ElementsAre(c))
        << c.text;
    EXPECT_THAT(tracer.Lines(), IsEmpty()) << c.text;
  }
}

TEST(VendorTableTest, RefusedTextsAreTracedTrimmedAndSkipped) {
  struct Case {
    std::string text;
    std::string traced;
  };
  const std::vector<Case> cases{
      {"001A2B", "001A2B"},
      {"00-1A-2B", "00-1A-2B"},
      {"0:1A", "0:1A"},
      {"", ""},
      {"  ", ""},
      {"00:11:22:33:44:55:6", "00:11:22:33:44:55:6"},
      {"00:11:22:33:44:55:66", "00:11:22:33:44:55:66"},
      {"00:1A:", "00:1A:"},
      {":1A", ":1A"},
      {"00::1A", "00::1A"},
      {"00:1G", "00:1G"},
      {"0x1A", "0x1A"},
      {"00: 1A", "00: 1A"},
      {" 00-1A ", "00-1A"},
      {"00:1A\n00:1B", "00:1A\n00:1B"},
  };
  for (const Case& c : cases) {
    test::RecordingTracer tracer;
    const std::vector<std::string> texts{c.text};
    EXPECT_THAT(VendorRules::CreateVendorTable(kRuleId, texts, &tracer), IsEmpty()) << c.text;
    EXPECT_THAT(tracer.Lines(),
                ElementsAre(test::RecordingTracer::Line{kTraceError, BadMac(c.traced)}))
        << c.text;
  }
}

TEST(VendorTableTest, RepeatedValueKeepsTheFirstWhateverItsDigits) {
  test::RecordingTracer tracer;
  const std::vector<std::string> texts{"33:44",    " 00:1A:2B ", "1A", "bad", "00:1A",
                                       "00:00:1A", "1A:2B",      "0A", "A",   " 00:1A:2B "};
  const VendorTable table = VendorRules::CreateVendorTable(kRuleId, texts, &tracer);
  EXPECT_THAT(Entries(table),
              ElementsAre(Entry{0xA, 2, "0A"}, Entry{0x1A, 2, "1A"}, Entry{0x1A2B, 6, " 00:1A:2B "},
                          Entry{0x3344, 4, "33:44"}));
  EXPECT_THAT(tracer.TextsAt(kTraceError),
              ElementsAre(BadMac("bad"), Repeated("00:1A"), Repeated("00:00:1A"), Repeated("1A:2B"),
                          Repeated("A"), Repeated(" 00:1A:2B ")));
}

TEST(VendorTableTest, WithoutTracerRefusedTextsAreSkippedSilently) {
  const std::vector<std::string> texts{"bad", "00:1A", "1A"};
  EXPECT_THAT(Entries(VendorRules::CreateVendorTable(kRuleId, texts, nullptr)),
              ElementsAre(Entry{0x1A, 4, "00:1A"}));
}

class VendorRuleTest : public ::testing::Test,
                       protected test::RuleTextReader<VendorRule, &VendorRules::CreateVendorRule> {
};

TEST_F(VendorRuleTest, ReadsCommonKeysAndBlockListOfPlainTexts) {
  const VendorRule rule = Read(test::YamlLines({
      "id: 31",
      "confidence: 90",
      "message: Acme devices",
      "host: {vendor: Acme Corp}",
      "prefilter: ignored here",
      "vendor_mac_list:",
      "  - 00:1A:2B",
      "  - 00:1A:2B:C",
      "  - 0:1",
  }));
  EXPECT_EQ(rule.common.id, 31u);
  EXPECT_EQ(rule.common.confidence, 90u);
  EXPECT_EQ(rule.common.message, "Acme devices");
  ASSERT_NE(index().FindKey("Acme Corp"), nullptr);
  EXPECT_EQ(rule.common.host.vendor, index().FindKey("Acme Corp")->id);
  EXPECT_EQ(rule.common.tracer, &tracer());
  EXPECT_THAT(Entries(rule.macPrefixes),
              ElementsAre(Entry{0x1A2B, 6, "00:1A:2B"}, Entry{0x1A2BC, 7, "00:1A:2B:C"}));
  EXPECT_THAT(tracer().TextsAt(kTraceError),
              ElementsAre("[VendorRules] CreateVendorTable Invalid vendor rule format. Bad mac "
                          "\"0:1\" for rule id \"31\""));
}

TEST_F(VendorRuleTest, RuleWithoutSurvivingTextIsReturnedEmptyAfterTrace) {
  const VendorRule rule =
      Read("{id: 4, confidence: 10, host: {vendor: Acme}, vendor_mac_list: [x, '1:2']}");
  EXPECT_EQ(rule.common.id, 4u);
  EXPECT_THAT(rule.macPrefixes, IsEmpty());
  EXPECT_THAT(
      tracer().TextsAt(kTraceError),
      ElementsAre(
          "[VendorRules] CreateVendorTable Invalid vendor rule format. Bad mac \"x\" for rule "
          "id \"4\"",
          "[VendorRules] CreateVendorTable Invalid vendor rule format. Bad mac \"1:2\" for rule "
          "id \"4\"",
          "[VendorRules] CreateVendorRule Invalid vendor rule format. Vendor table is empty for "
          "rule id \"4\""));
}

TEST_F(VendorRuleTest, RefusedRules) {
  struct Case {
    std::string yaml;
    std::string message;
  };
  const std::string missing =
      "Invalid vendor rule format. Missing vendor mac list for rule id \"4\"";
  const std::vector<Case> cases{
      {"{id: 4, confidence: 10, host: {vendor: Acme}}", missing},
      {"{id: 4, confidence: 10, host: {vendor: Acme}, vendor_mac_list: []}", missing},
      {"{id: 4, confidence: 10, host: {vendor: Acme}, vendor_mac_list: '00:1A'}", missing},
      {"{id: 4, confidence: 10, host: {vendor: Acme}, vendor_mac_list: [[00:1A]]}", missing},
      {"{id: 4, confidence: 10, host: {vendor: Acme}, vendor_mac_list: {a: '00:1A'}}", missing},
      {"{id: 4, confidence: 10, vendor_mac_list: ['00:1A']}",
       "Invalid rule format. Missing host vendor parameter for rule id \"4\""},
      {"{id: 4, confidence: 10, host: {vendor: Acme}, vendor_macs: ['00:1A']}",
       "Invalid rule format. Bad rule parameter name \"vendor_macs\" for rule id \"4\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Failure(c.yaml), c.message) << c.yaml;
  }
}

}  // namespace
}  // namespace asset_discovery
