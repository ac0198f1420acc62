// Feeds arbitrary frames with arbitrary Packet fields (offsets kept inside the frame, as a host
// guarantees; see packet_input.h) to a scanner of a factory with a rule set that reaches every
// protocol class, every attribute kind and every matcher, with verbose tracing and profiling on.
// Scanning must never crash nor throw (with the offsets inside the frame nothing may leave Scan,
// not even a pattern search that Boost.Regex gives up on), and every text reported to the host
// must lie inside live memory: the callback reads each of them whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "packet_input.h"
#include "scanner_rules.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace {

using namespace asset_discovery;

fuzz::FactoryTexts ScannerFactoryTexts() {
  fuzz::FactoryTexts texts;
  texts.rulesArchive = fuzz::RulesArchiveOf(std::string(fuzz::ScannerRuleFile()));
  return texts;
}

// Prints every error and warning line: a rule set that loads cleanly writes none.
class ComplaintTracer : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t level) override {
    return component_framework::Result(level <= kWarningLevel ? 0 : 1);
  }
  component_framework::Result Write(uint32_t, const char* text, size_t length) override {
    std::fprintf(stderr, "rule set of the packets target: %.*s\n", static_cast<int>(length), text);
    ++complaints;
    return component_framework::Result(0);
  }

  static constexpr uint32_t kWarningLevel = 500;
  int complaints = 0;
};

// The rule set must load whole, or the target would fuzz less than it claims.
void CheckRulesLoad() {
  ComplaintTracer tracer;
  fuzz::NullProfiler profiler;
  const fuzz::FactoryTexts texts = ScannerFactoryTexts();
  const auto factory = AssetDiscoveryFactory::Create(&tracer, &profiler, texts.protocolStackTable,
                                                     texts.productAttributes, texts.rulesArchive,
                                                     texts.settings, 8, ProductArea::kAny);
  if (factory == nullptr || tracer.complaints != 0) {
    std::abort();
  }
}

struct ScannerUnderTest {
  fuzz::TouchingCallback callback;
  std::unique_ptr<AssetDiscoveryFactory> factory;
  std::unique_ptr<api8::IScanner> scanner;
};

ScannerUnderTest* scannerUnderTest = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CheckRulesLoad();
  scannerUnderTest = new ScannerUnderTest;
  scannerUnderTest->factory = fuzz::CreateFactory(ScannerFactoryTexts());
  if (scannerUnderTest->factory) {
    scannerUnderTest->scanner =
        scannerUnderTest->factory->CreateScanner(&scannerUnderTest->callback);
  }
  if (!scannerUnderTest->scanner) {
    std::fprintf(stderr, "packets target: no scanner\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  api8::Packet packet;
  if (!fuzz::DecodePacketInput(data, size, packet)) {
    return 0;
  }
  api8::IScanner& scanner = *scannerUnderTest->scanner;
  scanner.Scan(packet);
  uint64_t ruleId = 0;
  scanner.GetLastRuleId(&ruleId);
  return 0;
}
