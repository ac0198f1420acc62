#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "support/host_packet.h"

namespace asset_discovery::test {

using Bytes = std::vector<uint8_t>;
using MacAddress = std::array<uint8_t, 6>;

// "01:00:0c:cc:cc:cc" (':' or '-' between the six hexadecimal pairs); throws
// std::invalid_argument for any other text.
MacAddress Mac(std::string_view text);
// "192.0.2.1" as a number whose highest byte is the first octet; throws std::invalid_argument.
uint32_t Ipv4Address(std::string_view text);

inline constexpr MacAddress kCdpMulticastMac{0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC};
inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;
inline constexpr uint16_t kEtherTypeGoose = 0x88B8;
inline constexpr uint16_t kEtherTypeLldp = 0x88CC;

// The options field of a TCP header, option by option, in the order of the calls.
class TcpOptionList {
 public:
  TcpOptionList& Eol();                                          // kind 0
  TcpOptionList& Nop();                                          // kind 1
  TcpOptionList& Mss(uint16_t size);                             // kind 2, length 4
  TcpOptionList& WindowScale(uint8_t shift);                     // kind 3, length 3
  TcpOptionList& SackPermitted();                                // kind 4, length 2
  TcpOptionList& Timestamp(uint32_t value, uint32_t echoReply);  // kind 8, length 10
  TcpOptionList& Raw(std::initializer_list<uint8_t> bytes);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Builds one raw Ethernet frame, for example
//   Ethernet().Vlan(5).Ipv4().Tcp().Syn().Payload("GET / HTTP/1.0\r\n").Build()
// The calls may come in any order; only tags and MPLS labels are laid out in the order of the
// calls, outermost first. The frame holds, in this order: destination and source MAC, the tags,
// the EtherType or 802.3 length, the MPLS labels, the LLC and SNAP headers, the IPv4 header,
// the TCP or UDP header, the payload and the padding. Lengths and checksums (IPv4 header, TCP and
// UDP with the pseudo-header) are computed unless a call fixes them.
// Defaults: source MAC 02:00:00:00:00:01, destination 02:00:00:00:00:02, IPv4 192.0.2.1 to
// 192.0.2.2, TTL 64, id 1, no IP flags, ports 49152 to 80, sequence number 1, window 65535.
class FrameBuilder {
 public:
  // Ethernet II.
  FrameBuilder& Source(const MacAddress& mac);
  FrameBuilder& Source(std::string_view mac);
  FrameBuilder& Destination(const MacAddress& mac);
  FrameBuilder& Destination(std::string_view mac);
  FrameBuilder& Vlan(uint16_t id, uint8_t priority = 0);   // 802.1Q tag (0x8100)
  FrameBuilder& ServiceVlan(uint16_t id);                  // 802.1ad tag (0x88A8)
  FrameBuilder& QinQ(uint16_t outerId, uint16_t innerId);  // ServiceVlan(outer), Vlan(inner)
  FrameBuilder& Tag(uint16_t tpid, uint16_t tci);
  // One MPLS label stack entry; the last one added carries the bottom-of-stack bit.
  FrameBuilder& Mpls(uint32_t label, uint8_t ttl = 64);
  // The type field behind the tags. Without it: 0x8847 with MPLS labels, else 0x0800 with IPv4;
  // a frame with neither, and without LLC, does not build (std::logic_error).
  FrameBuilder& EtherType(uint16_t type);
  FrameBuilder& Goose();  // EtherType 0x88B8
  FrameBuilder& Lldp();   // EtherType 0x88CC

  // 802.3 length frames: an LLC header makes the type field the length of what follows it (up to
  // the end of the payload, padding excluded) unless LengthField fixes it.
  FrameBuilder& Llc(uint8_t dsap, uint8_t ssap, uint8_t control = 0x03);          // 3-byte header
  FrameBuilder& LlcTwoByteControl(uint8_t dsap, uint8_t ssap, uint16_t control);  // 4 bytes
  FrameBuilder& Snap(uint32_t oui, uint16_t protocol);  // LLC AA AA 03 and the SNAP header
  // To 01:00:0c:cc:cc:cc with SNAP 00000C/2000; a later Destination call replaces the address.
  FrameBuilder& Cdp();
  FrameBuilder& LengthField(uint16_t length);

  // IPv4.
  FrameBuilder& Ipv4();
  FrameBuilder& SourceIp(std::string_view address);
  FrameBuilder& DestinationIp(std::string_view address);
  FrameBuilder& Tos(uint8_t tos);
  FrameBuilder& Ttl(uint8_t ttl);
  FrameBuilder& IpId(uint16_t id);
  FrameBuilder& ReservedFlag();
  FrameBuilder& DontFragment();
  FrameBuilder& MoreFragments();
  FrameBuilder& FragmentOffset(uint16_t eightByteUnits);
  FrameBuilder& IpProtocol(uint8_t protocol);  // default: 6 with TCP, 17 with UDP, else 0
  // Padded with zero (end of options) bytes to a multiple of four.
  FrameBuilder& IpOptions(std::initializer_list<uint8_t> options);
  FrameBuilder& TotalLength(uint16_t length);

  // TCP and UDP; both imply IPv4.
  FrameBuilder& Tcp();
  FrameBuilder& Udp();
  FrameBuilder& Ports(uint16_t source, uint16_t destination);
  FrameBuilder& Sequence(uint32_t number);
  FrameBuilder& AckNumber(uint32_t number);
  FrameBuilder& Window(uint16_t window);
  FrameBuilder& Cwr();
  FrameBuilder& Ece();
  FrameBuilder& Urg();
  FrameBuilder& Ack();
  FrameBuilder& Psh();
  FrameBuilder& Rst();
  FrameBuilder& Syn();
  FrameBuilder& Fin();
  FrameBuilder& TcpFlags(uint8_t flags);  // the whole flag byte, replacing the flags set so far
  // Padded with zero (end of options) bytes to a multiple of four.
  FrameBuilder& TcpOptions(const TcpOptionList& options);
  FrameBuilder& DataOffset(uint8_t words);  // the header field only; the bytes stay as built

  FrameBuilder& Payload(std::string_view text);
  FrameBuilder& Payload(const Bytes& bytes);
  // Zero bytes at the end up to `frameSize` (60: the Ethernet minimum without frame check).
  FrameBuilder& PadTo(size_t frameSize = 60);

  Bytes Build() const;

 private:
  enum class Transport { kNone, kTcp, kUdp };

  void AppendLinkLayer(Bytes& frame, size_t bodySize) const;
  Bytes BuildLlc() const;
  Bytes BuildIpv4(const Bytes& transport) const;
  Bytes BuildTransport() const;
  Bytes BuildTcp() const;
  Bytes BuildUdp() const;

  MacAddress source_{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  MacAddress destination_{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
  std::vector<std::array<uint16_t, 2>> tags_;        // tpid, tci
  std::vector<std::array<uint32_t, 2>> mplsLabels_;  // label, ttl
  std::optional<uint16_t> etherType_;
  Bytes llcHeader_;  // LLC and SNAP headers; empty for Ethernet II
  std::optional<uint16_t> lengthField_;

  bool ipv4_ = false;
  uint32_t sourceIp_ = 0xC0000201;
  uint32_t destinationIp_ = 0xC0000202;
  uint8_t tos_ = 0;
  uint8_t ttl_ = 64;
  uint16_t ipId_ = 1;
  uint16_t ipFlagsAndFragment_ = 0;
  std::optional<uint8_t> ipProtocol_;
  Bytes ipOptions_;
  std::optional<uint16_t> totalLength_;

  Transport transport_ = Transport::kNone;
  uint16_t sourcePort_ = 49152;
  uint16_t destinationPort_ = 80;
  uint32_t sequence_ = 1;
  uint32_t ackNumber_ = 0;
  uint16_t window_ = 65535;
  uint8_t tcpFlags_ = 0;
  Bytes tcpOptions_;
  std::optional<uint8_t> dataOffset_;

  Bytes payload_;
  size_t padTo_ = 0;
};

// A frame builder with the defaults above.
FrameBuilder Ethernet();

}  // namespace asset_discovery::test
