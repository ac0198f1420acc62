/*
 * Opens a plug-in at one API version and hides that version behind ScanSession. OpenSession has
 * the plug-in create a factory, ties it to the plug-in's delete function, and MakeSession turns
 * the run-time version number into the matching VersionSession. That session creates one scanner,
 * hands it packets in the version's own record layout and returns its results, while the scanner's
 * findings reach the printer through the session's callback.
 */
#include "host/scan_session.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/plugin_call.h"
#include "host/version_callbacks.h"
#include "shared/pdk_context/adapters/api_versions.h"

namespace asset_discovery::host {
namespace {

using component_framework::Result;
using FactoryHandle = std::unique_ptr<void, DeleteFactoryFunction>;

// The record of an older layout (16-bit layer offsets) for `packet`; nothing when an offset does
// not fit. The host's own fields stay zero, as in the newest record.
template <typename OlderPacket>
std::optional<OlderPacket> OlderLayout(const api8::Packet& packet) {
  // A single offset above 65535 rejects the whole packet, because the casts below would wrap it:
  // 65535 fits, but 65536 would become 0 and point at the start of the frame.
  for (const uint32_t offset :
       {packet.l2Offset, packet.l3Offset, packet.l2End, packet.payloadBegin, packet.payloadEnd}) {
    if (offset > UINT16_MAX) {
      return std::nullopt;
    }
  }
  OlderPacket older;
  older.frameLength = packet.frameLength;
  older.frameData = packet.frameData;
  older.timestampUs = packet.timestampUs;
  older.source = packet.source;
  older.destination = packet.destination;
  older.etherType = packet.etherType;
  older.ipProtocol = packet.ipProtocol;
  older.packetFlags = packet.packetFlags;
  older.l2Offset = static_cast<uint16_t>(packet.l2Offset);
  older.l3Offset = static_cast<uint16_t>(packet.l3Offset);
  older.l2End = static_cast<uint16_t>(packet.l2End);
  older.payloadBegin = static_cast<uint16_t>(packet.payloadBegin);
  older.payloadEnd = static_cast<uint16_t>(packet.payloadEnd);
  return older;
}

// `Api` selects the factory, packet, scanner and callback types together. It must be the version
// the plug-in made the factory for, since TheFactory casts the untyped pointer on that number
// alone.
template <unsigned Api>
class VersionSession final : public ScanSession {
  using Interfaces = industrial_pdk::AssetDiscoveryApi<Api>;
  using Factory = typename Interfaces::Factory;
  using Packet = typename Interfaces::Packet;

 public:
  VersionSession(FactoryHandle factory, ReportPrinter& printer)
      : factory_(std::move(factory)), callback_(printer) {
    // The scanner receives the address of a member, so the session must not move while the scanner
    // lives. MakeSession builds it on the heap and passes on only the pointer.
    scanner_ = CallPlugin("IFactory::CreateScanner",
                          [this] { return TheFactory().CreateScanner(&callback_); });
    if (!scanner_) {
      // Members already built are destroyed on this throw, so the factory still goes through the
      // delete entry.
      throw std::runtime_error("the plug-in's factory created no scanner");
    }
  }

  unsigned ApiVersion() const override { return Api; }
  std::string Version() override {
    return CallPlugin("IFactory::GetVersion", [this] { return TheFactory().GetVersion(); });
  }
  std::vector<LocalizationEntry> LocalizationTable() override {
    return CallPlugin("IFactory::GetLocalizationTable",
                      [this] { return TheFactory().GetLocalizationTable(); });
  }

  std::optional<Result> Scan(const api8::Packet& packet) override {
    if constexpr (std::is_same_v<Packet, api8::Packet>) {
      return CallPlugin("IScanner::Scan", [&] { return scanner_->Scan(packet); });
    } else {
      const std::optional<Packet> older = OlderLayout<Packet>(packet);
      // The scanner is not called for such a packet, which keeps an empty return distinct from a
      // Result with a non-zero code.
      if (!older) {
        return std::nullopt;
      }
      return CallPlugin("IScanner::Scan", [&] { return scanner_->Scan(*older); });
    }
  }

  bool TellsLastRule() const override { return Api == industrial_pdk::kNewestApiVersion; }

  std::optional<uint64_t> LastRuleId() override {
    // Decided at compile time, so the scanner interfaces of older versions need no GetLastRuleId
    // for this template to build.
    if constexpr (Api == industrial_pdk::kNewestApiVersion) {
      uint64_t id = 0;
      const Result result =
          CallPlugin("IScanner::GetLastRuleId", [&] { return scanner_->GetLastRuleId(&id); });
      if (result.code == 0) {
        return id;
      }
    }
    return std::nullopt;
  }

 private:
  // The entry points hand out the interface of the version asked for.
  Factory& TheFactory() { return *static_cast<Factory*>(factory_.get()); }

  // Declaration order sets the teardown: members are destroyed in reverse, so the scanner goes
  // before the callback it was given, and the factory goes last.
  FactoryHandle factory_;
  VersionCallback<Api> callback_;
  std::unique_ptr<typename Interfaces::Scanner> scanner_;  // goes first
};

std::unique_ptr<ScanSession> MakeSession(unsigned api, FactoryHandle factory,
                                         ReportPrinter& printer) {
  // A template argument must be a constant, so each supported number needs its own case here.
  switch (api) {
    case 1:
      return std::make_unique<VersionSession<1>>(std::move(factory), printer);
    case 2:
      return std::make_unique<VersionSession<2>>(std::move(factory), printer);
    case 3:
      return std::make_unique<VersionSession<3>>(std::move(factory), printer);
    case 4:
      return std::make_unique<VersionSession<4>>(std::move(factory), printer);
    case 5:
      return std::make_unique<VersionSession<5>>(std::move(factory), printer);
    case 6:
      return std::make_unique<VersionSession<6>>(std::move(factory), printer);
    case 7:
      return std::make_unique<VersionSession<7>>(std::move(factory), printer);
    case 8:
      return std::make_unique<VersionSession<8>>(std::move(factory), printer);
    default:
      throw std::invalid_argument("API version " + std::to_string(api) + " is not 1 to 8");
  }
}

}  // namespace

std::unique_ptr<ScanSession> OpenSession(const PluginLibrary& library, unsigned api,
                                         const FactoryTexts& texts,
                                         industrial_pdk::api8::ProductArea area,
                                         HostServices services, ReportPrinter& printer) {
  const std::string version = std::to_string(api);
  void* created = CallPlugin("CreateAssetDiscoveryFactoryImpl3", [&] {
    return library.CreateFactory()(version.c_str(), &services.tracer, &services.profiler,
                                   texts.protocolStackTable, texts.productAttributes,
                                   texts.rulesArchive, texts.settings, area);
  });
  // Owns the factory from here on, so a later throw, such as MakeSession's for an unknown version,
  // still deletes it. A null pointer never reaches the delete function, as unique_ptr skips it.
  FactoryHandle factory(created, library.DeleteFactory());
  if (!factory) {
    throw std::runtime_error("the plug-in created no factory for API version " + version +
                             " (its trace lines say why; --trace-level 800 shows them all)");
  }
  // Must be the same number that was sent to the plug-in as text, because it picks the type the
  // factory pointer is cast to.
  return MakeSession(api, std::move(factory), printer);
}

}  // namespace asset_discovery::host
