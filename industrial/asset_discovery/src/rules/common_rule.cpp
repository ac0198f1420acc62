/*
 * Accepts a port pair when either port is in its own side's set.
 */
#include "rules/common_rule.h"

namespace asset_discovery {

bool CommonRule::MatchesPorts(uint16_t sourcePort, uint16_t destinationPort) const {
  return src_ports.contains(sourcePort) || dst_ports.contains(destinationPort);
}

}  // namespace asset_discovery
