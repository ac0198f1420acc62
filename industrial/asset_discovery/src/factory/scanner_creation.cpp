#include <memory>
#include <utility>

#include "common/asset_exception.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "factory/asset_discovery_factory.h"
#include "reporting/scanner_context.h"
#include "scanner/scanner.h"

namespace asset_discovery {

namespace {

void TraceStep(ITracer* tracer, const char* text) {
  TraceText(tracer, kTraceDebug, kAssetDiscoveryPrefix, text);
}

template <typename Database>
bool IsCompiled(const std::shared_ptr<const Database>& database) {
  return database != nullptr && database->IsCompiled();
}

std::unique_ptr<api8::IScanner> BuildScanner(const AssetDiscoveryFactory& factory,
                                             api8::IScannerCallback* callback) {
  ITracer* tracer = factory.GetTracer();
  const std::shared_ptr<const AssetDatabase> assetDatabase = factory.GetAssetDatabase();
  const std::shared_ptr<const FingerprintDatabase> fingerprintDatabase =
      factory.GetFingerprintDatabase();
  const std::shared_ptr<const VendorDatabase> vendorDatabase = factory.GetVendorDatabase();

  TraceStep(tracer, "Starting asset discovery scanner creation");
  if (callback == nullptr) {
    // Its first report would have nowhere to go: refused like a scanner that cannot be built.
    throw AssetException("Unable to create asset discovery scanner: No scanner callback");
  }
  TraceStep(tracer, "Checking database compilation status");
  if (!IsCompiled(assetDatabase) && !IsCompiled(fingerprintDatabase) &&
      !IsCompiled(vendorDatabase)) {
    TraceStep(tracer, "Databases not compiled, throwing exception");
    throw AssetException(
        "Unable to create asset discovery scanner: Asset, fingerprint and vendor databases not "
        "compiled");
  }

  TraceStep(tracer, "Creating scanner context");
  ScannerContext context(factory.GetSettings(), tracer, factory.GetProfiler(),
                         &factory.GetLocalizationIndex());

  TraceStep(tracer, "Checking asset database compilation status");
  std::unique_ptr<AssetScanner> assetScanner;
  if (IsCompiled(assetDatabase)) {
    TraceStep(tracer, "Creating asset scanner");
    assetScanner = AssetScanner::Create(assetDatabase, callback, context);
  }
  TraceStep(tracer, "Checking fingerprint database compilation status");
  std::unique_ptr<FingerprintScanner> fingerprintScanner;
  if (IsCompiled(fingerprintDatabase)) {
    TraceStep(tracer, "Creating fingerprint scanner");
    fingerprintScanner = FingerprintScanner::Create(fingerprintDatabase, callback, context);
  }
  TraceStep(tracer, "Checking vendor database compilation status");
  std::unique_ptr<VendorScanner> vendorScanner;
  if (IsCompiled(vendorDatabase)) {
    TraceStep(tracer, "Creating vendor scanner");
    vendorScanner = VendorScanner::Create(vendorDatabase, callback, context);
  }

  TraceStep(tracer, "Creating asset discovery scanner");
  return std::make_unique<AssetDiscoveryScanner>(
      std::move(assetScanner), std::move(fingerprintScanner), std::move(vendorScanner),
      context.lastMatch, context.patternBudget);
}

}  // namespace

std::unique_ptr<api8::IScanner> AssetDiscoveryFactory::CreateScanner(
    api8::IScannerCallback* callback) const {
  try {
    return BuildScanner(*this, callback);
  } catch (const AssetException& error) {
    TraceText(tracer_, kTraceError, kAssetDiscoveryPrefix, error.what());
    TraceStep(tracer_, "Returning null scanner");
    return nullptr;
  }
}

}  // namespace asset_discovery
