/*
 * Runs bare Hyperscan over packet payloads. The constructor takes a pointer to each class database
 * and allocates a scratch for it; Scan then uses the class number from FrameClass as the index
 * into both arrays. Only pointers to the databases are kept, so they must outlive the scanner.
 */
#include "raw_hyperscan.h"

#include <stdexcept>

namespace asset_discovery::bench {
namespace {

constexpr std::array<uint8_t, 6> kCdpAddress{0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC};

int IgnoreMatch(unsigned int, unsigned long long, unsigned long long, unsigned int,
                void*) noexcept {
  // Zero tells Hyperscan to go on; any other value would end the scan at the first match and
  // shorten the measured work.
  return 0;
}

}  // namespace

RawHyperscanScanner::RawHyperscanScanner(const AssetDatabase& database) {
  for (std::size_t protocolClass = 0; protocolClass < database.ClassCount(); ++protocolClass) {
    const hs_database_t* classDatabase = database.ClassDatabase(protocolClass).Database();
    // The entry stays null, which Scan takes as nothing to scan.
    if (classDatabase == nullptr) {
      continue;
    }
    hs_scratch_t* scratch = nullptr;
    if (hs_alloc_scratch(classDatabase, &scratch) != HS_SUCCESS) {
      throw std::runtime_error("hs_alloc_scratch failed");
    }
    databases_[protocolClass] = classDatabase;
    scratches_[protocolClass].reset(scratch);
  }
}

std::size_t RawHyperscanScanner::FrameClass(const api8::Packet& packet) noexcept {
  switch (packet.etherType) {
    case 0x88CC:
      return 6;
    case 0x88B8:
      return 5;
    case 0x0800:
      return packet.ipProtocol == 6 ? 3 : packet.ipProtocol == 17 ? 4 : 2;
    default:
      break;
  }
  // Tested before the EtherType fallback, so a frame to this address with an unlisted EtherType is
  // 7, not 1.
  if (packet.destination.mac == kCdpAddress) {
    return 7;
  }
  return packet.etherType != 0 ? 1 : 8;
}

hs_error_t RawHyperscanScanner::Scan(const api8::Packet& packet) {
  const std::size_t protocolClass = FrameClass(packet);
  const hs_database_t* database = databases_[protocolClass];
  const unsigned int length = packet.payloadEnd - packet.payloadBegin;
  if (database == nullptr || length == 0) {
    return HS_SUCCESS;
  }
  return hs_scan(database, reinterpret_cast<const char*>(packet.frameData + packet.payloadBegin),
                 length, 0, scratches_[protocolClass].get(), &IgnoreMatch, nullptr);
}

}  // namespace asset_discovery::bench
