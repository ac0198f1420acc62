#pragma once

#include "shared/pdk_context/adapters/api1/packet.h"

// API 2 kept the frame record of API 1.
namespace asset_discovery::api2 {

using api1::Packet;
using api1::PacketEndpoint;
using api1::PacketFlags;

}  // namespace asset_discovery::api2
