#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace_levels.h"
#include "hostile_payloads.h"
#include "scanner/scanner.h"
#include "scanning_fixture.h"
#include "support/host_packet.h"

namespace asset_discovery::test {

// A scanner of the asset rules given and the hostile fingerprint rule, with the settings given.
struct HostileScanner {
  explicit HostileScanner(const HostilePatternCase& c)
      : HostileScanner(HostileAssetRules(c), kHostileBudgetSettings) {}
  explicit HostileScanner(const std::vector<std::string>& assetRules,
                          std::string_view settings = "")
      : rules(settings) {
    for (const std::string& rule : assetRules) {
      rules.Asset(rule);
    }
    rules.Fingerprint(kHostileFingerprintRule);
    rules.Compile();
    scanner = rules.Scanner(&callback);
  }

  // The code of Scan over a TCP frame with `payload`; the calls it made go to `summary`, its
  // warning lines to `warnings`.
  int32_t Scan(const std::string& payload, std::vector<std::string>& summary,
               std::vector<std::string>& warnings) {
    return ScanFrame(HostileFrame(payload), summary, warnings);
  }

  int32_t ScanFrame(const Bytes& frame, std::vector<std::string>& summary,
                    std::vector<std::string>& warnings) {
    callback.Clear();
    rules.Tracer().Clear();
    const int32_t code = scanner->Scan(HostPacket(frame, kHostileTimestampUs)).code;
    summary = CallSummary(callback.Calls(), [this](uint32_t id) {
      const LocalizationEntry* entry = rules.Index().FindId(id);
      return entry == nullptr ? std::string("?") : entry->key;
    });
    warnings = rules.Tracer().TextsAt(kTraceWarning);
    return code;
  }

  RuleSet rules;
  RecordingCallback callback;
  std::unique_ptr<AssetDiscoveryScanner> scanner;
};

}  // namespace asset_discovery::test
