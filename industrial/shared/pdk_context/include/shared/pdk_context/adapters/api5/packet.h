#pragma once

#include "shared/pdk_context/adapters/api3/packet.h"

// API 5 kept the frame record of API 3.
namespace asset_discovery::api5 {

using api3::Packet;
using api3::PacketEndpoint;
using api3::PacketFlags;

}  // namespace asset_discovery::api5
