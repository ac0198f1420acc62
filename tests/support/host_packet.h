#pragma once

#include "host/host_packet.h"

// The host program's frame records, as the tests name them.
namespace asset_discovery::test {

using host::CapturedFrame;
using host::HostPacket;

}  // namespace asset_discovery::test
