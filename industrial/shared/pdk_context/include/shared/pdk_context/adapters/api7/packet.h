#pragma once

#include "shared/pdk_context/adapters/api8/packet.h"

// API 7 introduced the frame record that API 8 kept: 32-bit layer offsets.
namespace asset_discovery::api7 {

using api8::Packet;
using api8::PacketEndpoint;
using api8::PacketFlags;

}  // namespace asset_discovery::api7
