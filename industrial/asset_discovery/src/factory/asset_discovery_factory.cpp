#include "factory/asset_discovery_factory.h"

#include <chrono>
#include <exception>
#include <limits>
#include <utility>

#include "archive_utils/create_memory_archive_reader.h"
#include "common/asset_exception.h"
#include "common/precondition.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "factory/rules_archive_visitor.h"
#include "localization/product_attributes.h"

namespace asset_discovery {
namespace {

using Clock = std::chrono::steady_clock;

void TraceStep(ITracer* tracer, const char* text, uint32_t level = kTraceDebug) {
  TraceText(tracer, level, kAssetDiscoveryPrefix, text);
}

long long ElapsedMilliseconds(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs one compile step between its two timed level-700 lines.
template <typename Step>
void CompileTimed(ITracer* tracer, const char* name, Step&& step) {
  const Clock::time_point start = Clock::now();
  TraceText(tracer, kTraceInfo, kAssetDiscoveryPrefix, "Compiling ", name);
  step();
  TraceText(tracer, kTraceInfo, kAssetDiscoveryPrefix, name, " compiled. Elapsed ",
            ElapsedMilliseconds(start), "ms");
}

ProtocolStackTable ReadProtocolStackTable(ITracer* tracer, const std::string& text) {
  if (text.empty()) {
    TraceText(tracer, kTraceError, kAssetDiscoveryPrefix,
              "Unable to create asset discovery protocol stack table: ",
              "protocol table buffer is empty");
    return {};
  }
  TraceStep(tracer, "Creating protocol stack table");
  ProtocolStackTable table = CreateProtocolStackTable(text);
  TraceStep(tracer, "Protocol stack table created");
  return table;
}

SettingsTree LoadSettings(ITracer* tracer, const std::string& text) {
  TraceStep(tracer, "Loading settings");
  SettingsTree settings = ReadSettings(text);
  TraceStep(tracer, "Settings loaded");
  return settings;
}

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

}  // namespace

AssetDiscoveryFactory::AssetDiscoveryFactory(component_framework::ITracer* tracer,
                                             component_framework::IProfiler* profiler,
                                             SettingsTree settings, uint32_t apiVersion,
                                             ProductArea area,
                                             ProtocolStackTable protocolStackTable)
    : tracer_(ExpectsNotNull(tracer, __FILE__, __LINE__)),
      ruleFilter_(apiVersion, area),
      assetDatabase_(std::make_shared<AssetDatabase>(tracer_, settings, ruleFilter_)),
      fingerprintDatabase_(std::make_shared<FingerprintDatabase>(&ruleFilter_)),
      vendorDatabase_(std::make_shared<VendorDatabase>(tracer_, settings, ruleFilter_)),
      profiler_(ExpectsNotNull(profiler, __FILE__, __LINE__)),
      settings_(std::move(settings)),
      protocolStackTable_(std::move(protocolStackTable)) {
  SeedLocalizationIndex(localizationIndex_);
}

std::unique_ptr<AssetDiscoveryFactory> AssetDiscoveryFactory::Create(
    component_framework::ITracer* tracer, component_framework::IProfiler* profiler,
    const std::string& protocolStackTable, const std::string& productAttributes,
    const std::string& rulesArchive, const std::string& settings, uint32_t apiVersion,
    ProductArea area) {
  // Outside the handler below: a broken contract reaches the caller.
  ExpectsNotNull(tracer, __FILE__, __LINE__);
  ExpectsNotNull(profiler, __FILE__, __LINE__);
  try {
    TraceStep(tracer, "Starting asset discovery factory creation");
    ProtocolStackTable table = ReadProtocolStackTable(tracer, protocolStackTable);
    SettingsTree settingsTree = LoadSettings(tracer, settings);
    const uint32_t ruleApiVersion = RuleApiVersion(settingsTree, apiVersion);

    TraceStep(tracer, "Creating asset discovery factory");
    auto factory = std::make_unique<AssetDiscoveryFactory>(
        tracer, profiler, std::move(settingsTree), ruleApiVersion, area, std::move(table));
    TraceStep(tracer, "Asset discovery factory created");

    factory->ReadRulesArchive(rulesArchive);
    factory->CheckFeatures();
    factory->SetProductAttributes(productAttributes);
    factory->CompileDatabases();
    factory->CheckLocalizationTable();
    TraceStep(tracer, "Asset discovery factory creation completed");
    return factory;
  } catch (const std::exception& error) {
    TraceText(tracer, kTraceError, kAssetDiscoveryPrefix, error.what());
    return nullptr;
  }
}

void AssetDiscoveryFactory::ReadRulesArchive(const std::string& rulesArchive) {
  TraceStep(tracer_, "Creating archive reader");
  std::string error;
  const std::unique_ptr<archive_utils::IArchiveReader> reader =
      archive_utils::CreateMemoryArchiveReader(rulesArchive.data(), rulesArchive.size(), error);
  if (!reader) {
    TraceText(tracer_, kTraceError, kAssetDiscoveryPrefix, "Error in rules archive: ", error);
    throw AssetException(error);
  }
  TraceStep(tracer_, "Archive reader created");

  TraceStep(tracer_, "Reading archive");
  const component_framework::Result result =
      reader->ReadEntries(RulesArchiveVisitor(*this), {kUnlimited, kUnlimited, kUnlimited});
  TraceStep(tracer_, "Archive read");
  if (!result.Succeeded()) {
    TraceText(tracer_, kTraceError, kAssetDiscoveryPrefix,
              "Error while reading archive: ", reader->GetLastError());
  }
}

void AssetDiscoveryFactory::CheckFeatures() const {
  TraceStep(tracer_, "Checking features");
  if (protocolStackFeatures_.empty()) {
    TraceText(tracer_, kTraceError, kAssetDiscoveryPrefix,
              "Unable to locate file: ", kProtocolStackFeaturesPath);
  }
  TraceStep(tracer_, "Features checked");
}

void AssetDiscoveryFactory::SetProductAttributes(const std::string& productAttributes) {
  TraceStep(tracer_, "Setting product attributes list");
  AddProductAttributes(localizationIndex_, ReadProductAttributes(productAttributes));
  TraceStep(tracer_, "Product attributes list set");
}

void AssetDiscoveryFactory::CompileDatabases() {
  TraceStep(tracer_, "Compiling database");
  const Clock::time_point start = Clock::now();
  TraceStep(tracer_, "Starting database compilation", kTraceInfo);
  CompileTimed(tracer_, "asset database", [this] { assetDatabase_->Compile(); });
  CompileTimed(tracer_, "fingerprint database", [this] { fingerprintDatabase_->Compile(); });
  CompileTimed(tracer_, "vendor database", [this] { vendorDatabase_->Compile(); });

  TraceStep(tracer_, "Checking database compilation status");
  if (!assetDatabase_->IsCompiled() && !fingerprintDatabase_->IsCompiled() &&
      !vendorDatabase_->IsCompiled()) {
    TraceStep(tracer_, "Databases not compiled, throwing exception", kTraceWarning);
    throw AssetException("Compile database error. Database is empty");
  }
  TraceText(tracer_, kTraceInfo, kAssetDiscoveryPrefix, "Database compilation completed. Elapsed ",
            ElapsedMilliseconds(start), "ms");
  TraceStep(tracer_, "Database compiled");
}

void AssetDiscoveryFactory::CheckLocalizationTable() const {
  TraceStep(tracer_, "Checking localization table");
  if (localizationIndex_.empty()) {
    throw AssetException(
        "Unable to create asset discovery factory: asset localization table is empty");
  }
  TraceStep(tracer_, "Localization table checked");
}

std::vector<LocalizationEntry> AssetDiscoveryFactory::GetLocalizationTable() const {
  return {localizationIndex_.begin(), localizationIndex_.end()};
}

std::vector<std::string> AssetDiscoveryFactory::GetProtocolStackKeys() const {
  std::vector<std::string> keys;
  keys.reserve(protocolStackTable_.size());
  for (const auto& [key, id] : protocolStackTable_) {
    keys.push_back(key);
  }
  return keys;
}

}  // namespace asset_discovery
