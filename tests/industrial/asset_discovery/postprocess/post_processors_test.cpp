#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "postprocess/post_processor.h"

namespace asset_discovery {
namespace {

using namespace std::string_literals;

std::string Apply(std::string_view name, std::string text) {
  const auto entry = PostProcessorTable().find(name);
  if (entry == PostProcessorTable().end()) {
    ADD_FAILURE() << "no post-processor " << name;
    return text;
  }
  entry->second(text);
  return text;
}

TEST(PostProcessorTableTest, HoldsThirteenDistinctPlainFunctionsUnderExactNames) {
  const std::vector<std::string_view> names{"convert_to_hex",
                                            "convert_to_printable",
                                            "convert_smb_name",
                                            "convert_from_str_with_len",
                                            "format_siemens_version",
                                            "delete_no_printable",
                                            "hostname_from_ntlm_ssp",
                                            "format_modicon_version",
                                            "format_printable_version",
                                            "format_rockwell_version",
                                            "convert_utf16_ascii_to_utf8",
                                            "format_binary_ver_to_text",
                                            "domain_and_username_from_ntlm_ssp"};
  // In this order: callers pick functions by their number.
  EXPECT_THAT(PostProcessorNames(), testing::ElementsAreArray(names));
  const PostProcessorMap& table = PostProcessorTable();
  EXPECT_EQ(&table, &PostProcessorTable());
  ASSERT_EQ(table.size(), names.size());
  std::set<PostProcessFunction> functions;
  for (const std::string_view name : names) {
    const auto entry = table.find(name);
    ASSERT_NE(entry, table.end()) << name;
    const PostProcessFunction* function = entry->second.target<PostProcessFunction>();
    ASSERT_NE(function, nullptr) << name;
    functions.insert(*function);
  }
  EXPECT_EQ(functions.size(), names.size());
  EXPECT_EQ(table.count("Convert_to_hex"), 0U);
  EXPECT_EQ(table.count("convert_to_hex "), 0U);
}

TEST(PostProcessorTableTest, CopiedPostProcessorRunsTheSameFunction) {
  const PostProcessor copy = PostProcessorTable().at("convert_to_hex");
  std::string text = "\x01\xfe"s;
  copy(text);
  EXPECT_EQ(text, "01FE");
}

struct Case {
  std::string function;
  std::string input;
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const Case& value) {
  return out << value.function << "(" << testing::PrintToString(value.input) << ") -> "
             << testing::PrintToString(value.expected);
}

class PostProcessorCaseTest : public testing::TestWithParam<Case> {};

TEST_P(PostProcessorCaseTest, RewritesText) {
  EXPECT_EQ(Apply(GetParam().function, GetParam().input), GetParam().expected);
}

// First-level NetBIOS encoding of a 16-byte name: each half byte becomes 'A' plus its value.
std::string NetbiosEncode(const std::string& name) {
  std::string encoded;
  for (const char byte : name) {
    encoded += static_cast<char>('A' + (static_cast<unsigned char>(byte) >> 4));
    encoded += static_cast<char>('A' + (static_cast<unsigned char>(byte) & 0x0F));
  }
  return encoded;
}

INSTANTIATE_TEST_SUITE_P(ConvertToHex, PostProcessorCaseTest,
                         testing::Values(Case{"convert_to_hex", "", ""},
                                         Case{"convert_to_hex", "\x00\xff"s, "00FF"},
                                         Case{"convert_to_hex",
                                              "\x12\xab"
                                              "z\x00"s,
                                              "12AB7A00"}));

INSTANTIATE_TEST_SUITE_P(ConvertToPrintable, PostProcessorCaseTest,
                         testing::Values(Case{"convert_to_printable", "", ""},
                                         Case{"convert_to_printable", "one\t\ntwo", "one two"},
                                         Case{"convert_to_printable", "  a   b  \r\n", "a b"},
                                         Case{"convert_to_printable", "\x01\x02\x00\x7f"s, ""},
                                         Case{"convert_to_printable", "\x80x\x00\x00 y\xff"s,
                                              "x y"},
                                         Case{"convert_to_printable", "~!09", "~!09"}));

INSTANTIATE_TEST_SUITE_P(DeleteNoPrintable, PostProcessorCaseTest,
                         testing::Values(Case{"delete_no_printable", "", ""},
                                         Case{"delete_no_printable",
                                              "a\x00"
                                              "b\x7f\x80\xff"
                                              "c~ \t"s,
                                              "abc~ "},
                                         Case{"delete_no_printable", "\x00\x1f"s, ""}));

INSTANTIATE_TEST_SUITE_P(
    ConvertSmbName, PostProcessorCaseTest,
    testing::Values(
        // Blank padding and the zero suffix byte disappear.
        Case{"convert_smb_name", NetbiosEncode("SERVER         \x00"s), "SERVER"},
        Case{"convert_smb_name", NetbiosEncode("A B\x01           \x1f"s), "A B"},
        // Pairs outside 'A'..'P' (lower case included) are skipped, decoding goes on.
        Case{"convert_smb_name",
             "ea" + NetbiosEncode("O") + "AQ" + NetbiosEncode("K") + "aE" +
                 NetbiosEncode("           "),
             "OK"},
        Case{"convert_smb_name", std::string(32, 'a'), ""},
        Case{"convert_smb_name", std::string(31, 'E'), std::string(31, 'E')},
        Case{"convert_smb_name", std::string(33, 'E'), std::string(33, 'E')}));

INSTANTIATE_TEST_SUITE_P(ConvertFromStrWithLen, PostProcessorCaseTest,
                         testing::Values(Case{"convert_from_str_with_len", "", ""},
                                         Case{"convert_from_str_with_len", "\x05", ""},
                                         Case{"convert_from_str_with_len",
                                              "\x05"
                                              "AB",
                                              "AB"},
                                         Case{"convert_from_str_with_len",
                                              "\x02"
                                              "A\x00"
                                              "C"s,
                                              "A\x00"s},
                                         Case{"convert_from_str_with_len",
                                              "\x00"
                                              "AB"s,
                                              ""},
                                         Case{"convert_from_str_with_len",
                                              "\xff"
                                              "xyz",
                                              "xyz"}));

INSTANTIATE_TEST_SUITE_P(
    ConvertUtf16AsciiToUtf8, PostProcessorCaseTest,
    testing::Values(Case{"convert_utf16_ascii_to_utf8", "", ""},
                    Case{"convert_utf16_ascii_to_utf8", "\x00"s, ""},
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x05\x00"s, ""},
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x00\x00\x41"s, ""},
                    // Non-printable low bytes become blanks; a non-zero high byte stops.
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x03\x00\x41\x00\x09\x01\x42"s, "A "},
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x01\x00\x41\x00\x42"s, "A"},
                    // The count is big-endian: 0x0100 units allowed.
                    Case{"convert_utf16_ascii_to_utf8", "\x01\x00\x00\x41\x00\x42"s, "AB"},
                    // A unit missing its second byte ends the text.
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x05\x00\x41\x00"s, "A"},
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x03\x00\x7f\x00\x80\x00\x7e"s, "  ~"},
                    Case{"convert_utf16_ascii_to_utf8", "\x00\x02\x00\x41\x80\x42"s, "A"}));

INSTANTIATE_TEST_SUITE_P(
    FormatSiemensVersion, PostProcessorCaseTest,
    testing::Values(Case{"format_siemens_version", "\x05\x02\x0a", "v5.2.10"},
                    Case{"format_siemens_version", "\xff\x00\xff"s, "v255.0.255"},
                    Case{"format_siemens_version", "\x05\x02", "\x05\x02"},
                    Case{"format_siemens_version", "\x05\x02\x0a\x01", "\x05\x02\x0a\x01"}));

INSTANTIATE_TEST_SUITE_P(FormatRockwellVersion, PostProcessorCaseTest,
                         testing::Values(Case{"format_rockwell_version", "\x14\x0b", "v20.011"},
                                         Case{"format_rockwell_version", "\x01\x05", "v1.05"},
                                         Case{"format_rockwell_version", "\x00\xff"s, "v0.0255"},
                                         Case{"format_rockwell_version", "\x01", "\x01"},
                                         Case{"format_rockwell_version", "\x01\x02\x03",
                                              "\x01\x02\x03"}));

INSTANTIATE_TEST_SUITE_P(FormatModiconVersion, PostProcessorCaseTest,
                         testing::Values(Case{"format_modicon_version", "\x10\x02", "v2.10"},
                                         Case{"format_modicon_version", "\x01\xab", "vab.1"},
                                         Case{"format_modicon_version", "\x00\x00"s, "v0.0"},
                                         Case{"format_modicon_version", "\x01", "\x01"},
                                         Case{"format_modicon_version", "\x01\x02\x03",
                                              "\x01\x02\x03"}));

INSTANTIATE_TEST_SUITE_P(
    FormatPrintableVersion, PostProcessorCaseTest,
    testing::Values(Case{"format_printable_version", "12", "v1.2"},
                    Case{"format_printable_version", "012", "v01.2"},
                    Case{"format_printable_version", "123", "v1.2.3"},
                    Case{"format_printable_version", "0412", "v04.12"},
                    Case{"format_printable_version", "1234", "v1.2.3.4"},
                    Case{"format_printable_version", "12345", "v1.23.45"},
                    Case{"format_printable_version", "123456", "v12.34.56"},
                    Case{"format_printable_version", "12345678", "v12.34.56.78"},
                    Case{"format_printable_version", "123456789", "v123.456.789"},
                    Case{"format_printable_version", "", ""},
                    Case{"format_printable_version", "1", "1"},
                    Case{"format_printable_version", "1234567", "1234567"},
                    Case{"format_printable_version", "1234567890", "1234567890"},
                    Case{"format_printable_version", "12a4", "12a4"},
                    Case{"format_printable_version", "1\x00"s, "1\x00"s},
                    // Superscript two in Latin-1 is no digit of the C locale.
                    Case{"format_printable_version", "1\xb2", "1\xb2"}));

INSTANTIATE_TEST_SUITE_P(
    FormatBinaryVerToText, PostProcessorCaseTest,
    testing::Values(Case{"format_binary_ver_to_text", "\x04\x03\x02\x01", "v1.2.3.4"},
                    Case{"format_binary_ver_to_text", "\xff\x00\x00\x0a"s, "v10.0.0.255"},
                    Case{"format_binary_ver_to_text", "", ""},
                    Case{"format_binary_ver_to_text", "\x01\x02\x03", ""},
                    Case{"format_binary_ver_to_text", "\x01\x02\x03\x04\x05", ""}));

}  // namespace
}  // namespace asset_discovery
