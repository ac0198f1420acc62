// Runs the host program over the example that make_example writes, as a user does, and reads its
// output back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/frame_builder.h"
#include "support/pcap_writer.h"

namespace asset_discovery::test {
namespace {

using nlohmann::json;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

struct ProgramRun {
  // Stays -1 when the program did not end by a normal exit, for example after a signal. Exit
  // statuses run from 0 to 255, so no expected status can match it.
  int exitCode = -1;
  std::vector<std::string> out;  // stdout, line by line
  std::vector<std::string> err;  // stderr, line by line
};

// Makes one shell word of the text. Inside single quotes the shell takes each character literally
// except the quote itself, so a quote closes the word, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. Without this a space or a $ in a temporary path would change the
// command.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// A file that cannot be opened reads as no lines, the same as an empty one. An empty line is kept
// as an empty string, and a last line without a line end still counts.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Holds one scratch folder with the example for a whole suite. OlderApiTest and HostFailureTest
// inherit the static functions, and googletest runs suites one after another, so each suite builds
// its own example and removes it before the next one reuses folder_.
class HostProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(std::filesystem::path(testing::TempDir()) /
                                        ("ad_host_program_test_" + std::to_string(getpid())));
    // Must come before the first Run, whose shell redirects into this folder; without the folder
    // the command would not start.
    std::filesystem::create_directories(*folder_);
    const ProgramRun run = Run(AD_MAKE_EXAMPLE, {Example().string()});
    ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
    folder_ = nullptr;
  }

  static std::filesystem::path Example() { return *folder_ / "example"; }
  static std::string ExampleFile(const char* name) { return (Example() / name).string(); }

  // Runs a program through the shell and waits for its end. Each run overwrites stdout.txt and
  // stderr.txt, so both are read into the result before returning, and two runs must not overlap
  // within one process.
  static ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) {
    const std::filesystem::path out = *folder_ / "stdout.txt";
    const std::filesystem::path err = *folder_ / "stderr.txt";
    std::string command = Quoted(program);
    for (const std::string& argument : arguments) {
      command += " " + Quoted(argument);
    }
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
    const int status = std::system(command.c_str());
    ProgramRun run;
    // std::system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only
    // when WIFEXITED is true. A program the shell cannot find shows up as exit code 127.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Lines(out);
    run.err = Lines(err);
    return run;
  }

  // The host program on the example archive and `captures` (default: the example capture).
  static ProgramRun RunHost(std::vector<std::string> extra,
                            std::vector<std::string> captures = {}) {
    // The standard options come first, then `extra`, then the captures. A test can therefore give
    // an option a second time, as the throwing plug-in test does with --protocol-stacks.
    std::vector<std::string> arguments{"--rules",
                                       ExampleFile("rules.zip"),
                                       "--protocol-stacks",
                                       ExampleFile("protocol_stack_table.yaml"),
                                       "--product-attributes",
                                       ExampleFile("product_attributes.yaml")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // An empty list means the default capture, so a run without a capture cannot be made here; the
    // failure cases call Run for that.
    if (captures.empty()) {
      captures.push_back(ExampleFile("sample.pcap"));
    }
    arguments.insert(arguments.end(), captures.begin(), captures.end());
    return Run(AD_HOST_PROGRAM, arguments);
  }

  // Every line parsed; the test fails on a line that is not JSON.
  static std::vector<json> Parsed(const ProgramRun& run) {
    std::vector<json> lines;
    for (const std::string& line : run.out) {
      // With exceptions turned off, bad text gives a discarded value instead of a throw. The check
      // is an EXPECT because the fatal ASSERT needs a void function; the value is added in either
      // case, so positions still match the output lines.
      json value = json::parse(line, nullptr, false);
      EXPECT_FALSE(value.is_discarded()) << line;
      lines.push_back(std::move(value));
    }
    return lines;
  }

  static std::filesystem::path* folder_;
};

std::filesystem::path* HostProgramTest::folder_ = nullptr;

// A report line in short: its frame and what it says.
std::string Describe(const json& line) {
  const std::string report = line.at("report");
  std::string text = "frame " + std::to_string(line.at("frame").get<int>()) + " ";
  if (report == "host") {
    // dump() keeps the JSON form, so a null key shows as null and a string keeps its quotes: frame
    // 3 with confidence 70, key src_ip and a null role gives frame 3 host 70 "src_ip" null.
    return text + "host " + std::to_string(line.at("confidence").get<int>()) + " " +
           line.at("key").dump() + " " + line.at("role").dump();
  }
  if (report == "protocolStack") {
    return text + "protocol " + std::to_string(line.at("protocolId").get<int>());
  }
  // A null key is shown as ?, since get<std::string>() on null would throw.
  const std::string key = line.at("key").is_null() ? "?" : line.at("key").get<std::string>();
  if (report == "stringAttribute") {
    return text + key + " = \"" + line.at("text").get<std::string>() + "\"";
  }
  return text + key + " = " + line.at("value").dump();
}

// What the example frames tell, frame by frame, in the order the scanner reports it.
const std::vector<std::string> kExampleReports{
    // vendor rules 4001 and 4002
    R"(frame 1 host 100 null null)",
    R"(frame 1 HostType_Key = "HostType_Plc")",
    R"(frame 1 HostVendor_Key = "Acme Automation")",
    R"(frame 2 host 100 null null)",
    R"(frame 2 HostVendor_Key = "Bolt Networks")",
    // fingerprint rules 3001 and 3002
    R"(frame 3 host 70 "src_ip" null)",
    R"(frame 3 AssetKey_Os = "Linux")",
    R"(frame 4 host 70 "src_ip" "server")",
    R"(frame 4 AssetKey_Os = "Windows")",
    // protocol rules 2001 and 2002 (behind a VLAN tag)
    R"(frame 5 host 90 "dst_ip" "server")",
    R"(frame 5 protocol 502)",
    R"(frame 6 host 90 "dst_ip" "server")",
    R"(frame 6 protocol 102)",
    // asset rules 1001, 1002 and the port-only 1003
    R"(frame 7 host 80 "dst_ip" "server")",
    R"(frame 7 HostType_Key = "HostType_Plc")",
    R"(frame 7 AssetKey_Model = "M340")",
    R"(frame 7 AssetKey_SoftwareVersion = "2.70")",
    R"(frame 8 host 60 "src_ip" "server")",
    R"(frame 8 HostType_Key = "HostType_Server")",
    R"(frame 8 AssetKey_SoftwareModel = "Acme-WebHMI/2.1")",
    R"(frame 9 host 40 "dst_ip" null)",
    R"(frame 9 HostType_Key = "HostType_NetworkDevice")",
    R"(frame 9 AssetKey_SoftwareModel = "SNMP agent")",
};

std::vector<std::string> Descriptions(const std::vector<json>& reports) {
  std::vector<std::string> descriptions;
  for (const json& line : reports) {
    descriptions.push_back(Describe(line));
  }
  return descriptions;
}

// Report lines by their "report" value.
std::map<std::string, int> CountByKind(const std::vector<json>& reports) {
  // A kind with no report has no entry, so a reader has to check with contains() before at().
  std::map<std::string, int> counts;
  for (const json& line : reports) {
    ++counts[line.at("report").get<std::string>()];
  }
  return counts;
}

TEST_F(HostProgramTest, ExampleReportsEveryRuleAndSumsThemUp) {
  const ProgramRun run = RunHost({});
  ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  EXPECT_THAT(run.err, testing::IsEmpty());
  std::vector<json> lines = Parsed(run);
  ASSERT_FALSE(lines.empty());
  // The summary is the last line of a run that succeeds. It is taken off, as the checks on `lines`
  // below expect reports only.
  const json summary = lines.back();
  lines.pop_back();

  EXPECT_THAT(Descriptions(lines), ElementsAreArray(kExampleReports));
  EXPECT_EQ(lines.front().at("time"), "2024-01-01T00:00:00.000000Z");
  // The last report belongs to frame 9: 1704067200 s is the midnight checked above, and the
  // remaining 80,000 µs put it 80 ms after frame 1.
  EXPECT_EQ(lines.back().at("timestampUs"), 1'704'067'200'080'000u);
  for (const json& line : lines) {
    EXPECT_FALSE(line.contains("file")) << line;
    if (line.at("report") != "host" && line.at("report") != "protocolStack") {
      EXPECT_EQ(line.at("mask"), 7) << line;
    }
  }

  EXPECT_EQ(summary.at("report"), "summary");
  EXPECT_EQ(summary.at("api"), 8);
  EXPECT_EQ(summary.at("version"), "5.0.0.351");
  EXPECT_EQ(summary.at("files"), 1);
  EXPECT_EQ(summary.at("frames"), 10);
  // The tenth frame is counted but yields no report, hence 9 of 10.
  EXPECT_EQ(summary.at("framesWithReports"), 9);
  EXPECT_EQ(summary.at("skippedFrames"), 0);
  EXPECT_EQ(summary.at("failedScans"), json::object());
  EXPECT_EQ(summary.at("thrownScans"), json::object());
  const std::map<std::string, int> counts = CountByKind(lines);
  // The summary may list a kind that did not occur; that has to count 0, as `counts` has no entry
  // for it.
  for (const auto& [kind, count] : summary.at("reports").items()) {
    EXPECT_EQ(count, counts.contains(kind) ? counts.at(kind) : 0) << kind;
  }
  EXPECT_EQ(summary.at("rules"), json::parse(R"({"1001": 1, "1002": 1, "1003": 1, "2001": 1,
      "2002": 1, "3001": 1, "3002": 1, "4001": 1, "4002": 1})"));
  EXPECT_FALSE(summary.contains("profile"));
}

// Older interfaces: their own callback shapes and frame layouts, the same reports.
class OlderApiTest : public HostProgramTest, public testing::WithParamInterface<int> {};

// Expects the very list API 8 gives, so an adapter that drops, reorders or changes a report fails
// here for its version.
TEST_P(OlderApiTest, ReportsWhatApi8Reports) {
  const int api = GetParam();
  const ProgramRun run = RunHost({"--api", std::to_string(api)});
  ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  std::vector<json> lines = Parsed(run);
  ASSERT_FALSE(lines.empty());
  const json summary = lines.back();
  lines.pop_back();

  EXPECT_THAT(Descriptions(lines), ElementsAreArray(kExampleReports));
  for (const json& line : lines) {
    if (line.at("report") != "host" && line.at("report") != "protocolStack") {
      // Attribute reports carry the mask from API 5 on: a run at 4 must not show it, a run at 5
      // must.
      EXPECT_EQ(line.contains("mask"), api >= 5) << line;
    }
  }
  EXPECT_EQ(summary.at("api"), api);
  EXPECT_EQ(summary.at("frames"), 10);
  EXPECT_TRUE(summary.at("rules").is_null());  // only API 8 tells the rule of a hit
}

// The end of Range is exclusive: this gives versions 1 to 7.
INSTANTIATE_TEST_SUITE_P(Versions, OlderApiTest, testing::Range(1, 8));

TEST_F(HostProgramTest, SeveralCapturesNameTheirFileAndCountTogether) {
  const std::string sample = ExampleFile("sample.pcap");
  const ProgramRun run = RunHost({}, {sample, sample});
  ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  std::vector<json> lines = Parsed(run);
  // The same file twice gives each report twice plus one summary: 2 * 23 + 1 = 47 lines.
  ASSERT_EQ(lines.size(), 2 * kExampleReports.size() + 1);
  const json summary = lines.back();
  lines.pop_back();

  for (const json& line : lines) {
    // With more than one capture, each report names its file by the path given on the command
    // line.
    EXPECT_EQ(line.at("file"), sample);
  }
  // Frames are numbered within their file.
  EXPECT_EQ(Describe(lines[kExampleReports.size()]), kExampleReports.front());
  EXPECT_EQ(summary.at("files"), 2);
  EXPECT_EQ(summary.at("frames"), 20);
  EXPECT_EQ(summary.at("framesWithReports"), 18);
  EXPECT_EQ(summary.at("rules").at("3001"), 2);
}

// The records before API 7 hold 16-bit offsets: a longer frame cannot be described, so it is
// counted, not scanned with offsets cut short.
TEST_F(HostProgramTest, FrameBeyond16BitOffsetsIsSkippedBeforeApi7) {
  const std::filesystem::path capture = *folder_ / "long_frame.pcap";
  WritePcap(capture, std::vector<CapturedFrame>{
                         {1, Ethernet().Goose().Payload(Bytes(70000, 0x5A)).Build()}});
  // 6 and 7 are the two sides of the limit, 8 is the newest. The 70000 payload bytes exceed 65535,
  // the largest 16-bit offset, and a skipped frame still counts in "frames".
  for (const auto& [api, skipped] : {std::pair{"6", 1}, std::pair{"7", 0}, std::pair{"8", 0}}) {
    const ProgramRun run = RunHost({"--api", api}, {capture.string()});
    ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
    const json summary = Parsed(run).back();
    EXPECT_EQ(summary.at("frames"), 1) << api;
    EXPECT_EQ(summary.at("skippedFrames"), skipped) << api;
  }
}

// What the plug-in throws from a scan is caught at the call, while the library is loaded: the
// frame is counted with the exception's text and the next frame is scanned. The stand-in plug-in
// throws an exception type of its own, which would be gone, with the library, by the time the
// program ends.
TEST_F(HostProgramTest, FrameWhoseScanThrowsIsCountedAndTheNextOneScanned) {
  const std::filesystem::path capture = *folder_ / "throwing_frames.pcap";
  const auto frameTo = [](const char* destination) {
    return Ethernet().Destination(destination).Tcp().Payload("probe").Build();
  };
  const Bytes refused = frameTo("ee:00:00:00:00:01");
  WritePcap(capture, std::vector<CapturedFrame>{{1, frameTo("00:00:00:00:00:01")},
                                                {2, refused},
                                                {3, frameTo("ef:00:00:00:00:01")},
                                                {4, refused},
                                                {5, frameTo("00:00:00:00:00:02")}});
  const ProgramRun run = RunHost(
      {"--library", AD_THROWING_PLUGIN, "--protocol-stacks", "/dev/null"}, {capture.string()});
  ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  std::vector<json> lines = Parsed(run);
  ASSERT_FALSE(lines.empty());
  const json summary = lines.back();
  lines.pop_back();

  EXPECT_THAT(Descriptions(lines), ElementsAreArray({"frame 1 protocol 1", "frame 5 protocol 1"}));
  EXPECT_EQ(summary.at("frames"), 5);
  EXPECT_EQ(summary.at("framesWithReports"), 2);
  EXPECT_EQ(summary.at("failedScans"), json::object());
  // Frames 2 and 4 throw the same text and add up to 2. The int of frame 3 has no text, so it is
  // counted under a fixed one.
  EXPECT_EQ(summary.at("thrownScans"),
            (json{{"frame refused", 2}, {"an exception that is not a std::exception", 1}}));
}

// An exception of factory creation ends the program like a refused creation, with its text.
TEST_F(HostProgramTest, FactoryCreationThatThrowsEndsInAnErrorLine) {
  const std::filesystem::path settings = *folder_ / "throwing_settings.yaml";
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // program starts.
  std::ofstream(settings) << "throw: yes\n";
  const ProgramRun run =
      RunHost({"--library", AD_THROWING_PLUGIN, "--settings", settings.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, testing::IsEmpty());
  EXPECT_THAT(run.err, ElementsAreArray({"asset_discovery_host: the plug-in threw from "
                                         "CreateAssetDiscoveryFactoryImpl3: settings refused"}));
}

TEST_F(HostProgramTest, ProfileShowsTheCountersOfEveryRule) {
  const ProgramRun run = RunHost({"--profile"});
  ASSERT_EQ(run.exitCode, 0) << testing::PrintToString(run.err);
  const json summary = Parsed(run).back();
  ASSERT_TRUE(summary.contains("profile")) << summary;
  for (const char* rule :
       {"1001", "1002", "1003", "2001", "2002", "3001", "3002", "4001", "4002"}) {
    // value() gives 0 for a missing counter, so the check fails with the rule's number instead of
    // throwing.
    EXPECT_EQ(summary.at("profile").value(std::string("AD_Count_Rule_") + rule, 0), 1) << rule;
    // A time differs from run to run, so only its presence is checked.
    EXPECT_TRUE(summary.at("profile").contains(std::string("AD_Time_Rule_") + rule)) << rule;
  }
}

// Bad command lines and bad files: one error line, nothing on stdout, a failure status.
struct FailureCase {
  // Becomes part of the test's name, so it must be unique and hold no spaces or dashes.
  std::string name;
  std::vector<std::string> arguments;  // placeholders: ZIP, PCAP, TEXT, MISSING
  // 2 for a command line that cannot be used, 1 for a file that cannot be read or loaded.
  int exitCode;
  std::string message;
};

// The cases carry placeholders because googletest builds the parameters before SetUpTestSuite sets
// folder_, when no example path can be formed yet.
std::vector<FailureCase> FailureCases() {
  return {
      {"NoArguments", {}, 2, "no rules archive: pass --rules <zip> (see --help)"},
      {"UnknownOption",
       {"--rules", "ZIP", "--frobnicate", "PCAP"},
       2,
       "unknown option \"--frobnicate\""},
      {"ApiOutOfRange",
       {"--rules", "ZIP", "--api", "9", "PCAP"},
       2,
       "option --api takes a number from 1 to 8, not \"9\""},
      {"AreaNotANumber",
       {"--rules", "ZIP", "--area=plexa", "PCAP"},
       2,
       "option --area takes a number from 0 to 255, not \"plexa\""},
      {"OptionWithoutValue", {"PCAP", "--rules"}, 2, "option --rules needs a value"},
      {"NoCapture", {"--rules", "ZIP"}, 2, "no capture file given"},
      {"MissingCapture", {"--rules", "ZIP", "MISSING"}, 1, "cannot read capture \"MISSING\""},
      {"CaptureThatIsNotOne", {"--rules", "ZIP", "TEXT"}, 1, "cannot read capture \"TEXT\""},
      {"MissingRules", {"--rules", "MISSING", "PCAP"}, 1, "cannot read rules archive \"MISSING\""},
      {"MissingSettings",
       {"--rules", "ZIP", "--settings", "MISSING", "PCAP"},
       1,
       "cannot read settings \"MISSING\""},
      {"LibraryThatIsNotOne",
       {"--library", "TEXT", "--rules", "ZIP", "PCAP"},
       1,
       "cannot load the plug-in \"TEXT\""},
  };
}

class HostFailureTest : public HostProgramTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HostFailureTest, FailsWithOneErrorLine) {
  const std::map<std::string, std::string> files{
      {"ZIP", ExampleFile("rules.zip")},
      {"PCAP", ExampleFile("sample.pcap")},
      {"TEXT", ExampleFile("product_attributes.yaml")},
      {"MISSING", ExampleFile("missing.pcap")},
  };
  const auto expand = [&files](std::string text) {
    for (const auto& [placeholder, path] : files) {
      // The search goes on behind the inserted path, so a path that holds the placeholder's own
      // text is not replaced again without end.
      for (size_t at = text.find(placeholder); at != std::string::npos;
           at = text.find(placeholder, at + path.size())) {
        text.replace(at, placeholder.size(), path);
      }
    }
    return text;
  };
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    arguments.push_back(expand(argument));
  }
  // Run and not RunHost, which would add the --rules and the capture that some cases leave out.
  const ProgramRun run = Run(AD_HOST_PROGRAM, arguments);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_THAT(run.out, testing::IsEmpty());
  ASSERT_EQ(run.err.size(), 1u) << testing::PrintToString(run.err);
  EXPECT_THAT(run.err[0], StartsWith("asset_discovery_host: "));
  EXPECT_THAT(run.err[0], HasSubstr(expand(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostFailureTest, testing::ValuesIn(FailureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

TEST_F(HostProgramTest, ArchiveTheEngineRefusesEndsInAnErrorLine) {
  const std::string notAnArchive = ExampleFile("sample.pcap");
  // A readable file that is no zip: the host gets past reading it, and the refusal comes from the
  // engine. The same file also serves as the capture.
  const ProgramRun run = Run(AD_HOST_PROGRAM, {"--rules", notAnArchive, notAnArchive});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, testing::IsEmpty());
  ASSERT_FALSE(run.err.empty());
  // The engine's own error trace lines come first.
  EXPECT_THAT(run.err.front(), StartsWith("[trace 300] "));
  EXPECT_THAT(run.err.back(),
              StartsWith("asset_discovery_host: the plug-in created no factory for API version 8"));
}

TEST_F(HostProgramTest, CutCaptureFailsAfterTheFramesBeforeTheCut) {
  const std::filesystem::path cut = *folder_ / "cut.pcap";
  // Works on a copy, since other tests of the suite read sample.pcap.
  std::filesystem::copy_file(ExampleFile("sample.pcap"), cut,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 20);  // into frame 10

  const ProgramRun run = RunHost({}, {cut.string()});
  EXPECT_EQ(run.exitCode, 1);
  // Frame 10 yields no report, so the complete list is still expected although the run fails:
  // reports are written before the reader meets the cut.
  EXPECT_THAT(Descriptions(Parsed(run)), ElementsAreArray(kExampleReports));  // and no summary
  ASSERT_EQ(run.err.size(), 1u) << testing::PrintToString(run.err);
  EXPECT_THAT(run.err[0], StartsWith("asset_discovery_host: cannot read capture \"" + cut.string() +
                                     "\": truncated"));
}

}  // namespace
}  // namespace asset_discovery::test
