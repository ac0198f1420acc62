// Feeds arbitrary bytes to the settings reader and its two accessors, then to factory creation
// as the settings text. Unreadable settings must read as the defaults, never crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "settings/settings_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace asset_discovery;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SettingsTree settings = ReadSettings(text);
  constexpr std::array<std::string_view, 4> kKeys{kEnableProfiling, kVerboseOutput,
                                                  kEnableCompileProfiling, kRuleApiVersion};
  unsigned seen = 0;
  for (const std::string_view key : kKeys) {
    seen += settings.GetFlag(key) ? 1 : 0;
    seen += settings.GetUnsigned(key).value_or(0);
  }
  seen += RuleApiVersion(settings, 8);
  asm volatile("" : : "r"(seen));

  fuzz::FactoryTexts texts;
  texts.rulesArchive = fuzz::SmallRulesArchive();
  texts.settings = text;
  fuzz::CreateFactory(texts);
  return 0;
}
