// Feeds arbitrary bytes to the readers of the two tables a host passes beside the archive. The
// first byte picks the table (bit 0: 0 the protocol stack table, 1 the product attributes); the
// rest is its text. A text the reader accepts also goes through factory creation, so that the
// factory's use of the table (protocol rules, localization ids) runs on it too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/asset_exception.h"
#include "fuzz_host.h"
#include "localization/product_attributes.h"
#include "localization/protocol_stack_table.h"

namespace {

using namespace asset_discovery;

// Whether the reader accepted the text; a refusal must be an AssetException.
bool ReadTable(bool productAttributes, const std::string& text) {
  try {
    if (productAttributes) {
      for (const std::string& attribute : ReadProductAttributes(text)) {
        fuzz::Touch(attribute);
      }
    } else {
      for (const auto& [key, id] : CreateProtocolStackTable(text)) {
        fuzz::Touch(key);
      }
    }
    return true;
  } catch (const AssetException& error) {
    fuzz::Touch(error.what());
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const bool productAttributes = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!ReadTable(productAttributes, text)) {
    return 0;
  }
  fuzz::FactoryTexts texts;
  texts.rulesArchive = fuzz::SmallRulesArchive();
  (productAttributes ? texts.productAttributes : texts.protocolStackTable) = std::move(text);
  if (const auto factory = fuzz::CreateFactory(texts)) {
    for (const std::string& key : factory->GetProtocolStackKeys()) {
      fuzz::Touch(key);
    }
    for (const auto& entry : factory->GetLocalizationTable()) {
      fuzz::Touch(entry.key);
    }
  }
  return 0;
}
