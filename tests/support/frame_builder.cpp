#include "support/frame_builder.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace asset_discovery::test {
namespace {

constexpr uint16_t kTpidVlan = 0x8100;
constexpr uint16_t kTpidServiceVlan = 0x88A8;
constexpr uint16_t kEtherTypeMpls = 0x8847;
constexpr uint8_t kIpProtocolTcp = 6;
constexpr uint8_t kIpProtocolUdp = 17;
constexpr size_t kIpv4HeaderSize = 20;
constexpr size_t kTcpHeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;

void PutBe16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutBe32(Bytes& out, uint32_t value) {
  PutBe16(out, value >> 16);
  PutBe16(out, value);
}

void SetBe16(Bytes& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

void Append(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes PaddedToWords(Bytes bytes) {
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  return bytes;
}

// The Internet checksum: one's complement of the one's complement sum of 16-bit words.
uint16_t InternetChecksum(const Bytes& bytes, uint32_t sum = 0) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    sum += static_cast<uint32_t>(bytes[i] << 8);
    if (i + 1 < bytes.size()) {
      sum += bytes[i + 1];
    }
  }
  while (sum >> 16) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint16_t>(~sum);
}

uint32_t PseudoHeaderSum(uint32_t source, uint32_t destination, uint8_t protocol, size_t length) {
  return (source >> 16) + (source & 0xFFFF) + (destination >> 16) + (destination & 0xFFFF) +
         protocol + static_cast<uint32_t>(length);
}

unsigned ParseNumber(std::string_view text, int base, unsigned maximum, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > maximum) {
    throw std::invalid_argument("bad address \"" + std::string(whole) + "\"");
  }
  return value;
}

}  // namespace

MacAddress Mac(std::string_view text) {
  MacAddress mac{};
  if (text.size() != 17) {
    throw std::invalid_argument("bad address \"" + std::string(text) + "\"");
  }
  for (size_t i = 0; i < mac.size(); ++i) {
    const size_t at = i * 3;
    if (i > 0 && text[at - 1] != ':' && text[at - 1] != '-') {
      throw std::invalid_argument("bad address \"" + std::string(text) + "\"");
    }
    mac[i] = static_cast<uint8_t>(ParseNumber(text.substr(at, 2), 16, 0xFF, text));
  }
  return mac;
}

uint32_t Ipv4Address(std::string_view text) {
  uint32_t address = 0;
  std::string_view rest = text;
  for (int octet = 0; octet < 4; ++octet) {
    const size_t dot = octet < 3 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) {
      throw std::invalid_argument("bad address \"" + std::string(text) + "\"");
    }
    address = address << 8 | ParseNumber(rest.substr(0, dot), 10, 0xFF, text);
    rest.remove_prefix(std::min(dot + 1, rest.size()));
  }
  return address;
}

TcpOptionList& TcpOptionList::Eol() {
  return Raw({0});
}
TcpOptionList& TcpOptionList::Nop() {
  return Raw({1});
}

TcpOptionList& TcpOptionList::Mss(uint16_t size) {
  Raw({2, 4});
  PutBe16(bytes_, size);
  return *this;
}

TcpOptionList& TcpOptionList::WindowScale(uint8_t shift) {
  return Raw({3, 3, shift});
}
TcpOptionList& TcpOptionList::SackPermitted() {
  return Raw({4, 2});
}

TcpOptionList& TcpOptionList::Timestamp(uint32_t value, uint32_t echoReply) {
  Raw({8, 10});
  PutBe32(bytes_, value);
  PutBe32(bytes_, echoReply);
  return *this;
}

TcpOptionList& TcpOptionList::Raw(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

FrameBuilder Ethernet() {
  return FrameBuilder();
}

FrameBuilder& FrameBuilder::Source(const MacAddress& mac) {
  source_ = mac;
  return *this;
}
FrameBuilder& FrameBuilder::Source(std::string_view mac) {
  return Source(Mac(mac));
}

FrameBuilder& FrameBuilder::Destination(const MacAddress& mac) {
  destination_ = mac;
  return *this;
}
FrameBuilder& FrameBuilder::Destination(std::string_view mac) {
  return Destination(Mac(mac));
}

FrameBuilder& FrameBuilder::Vlan(uint16_t id, uint8_t priority) {
  return Tag(kTpidVlan, static_cast<uint16_t>((priority & 7u) << 13 | (id & 0x0FFFu)));
}

FrameBuilder& FrameBuilder::ServiceVlan(uint16_t id) {
  return Tag(kTpidServiceVlan, static_cast<uint16_t>(id & 0x0FFFu));
}

FrameBuilder& FrameBuilder::QinQ(uint16_t outerId, uint16_t innerId) {
  return ServiceVlan(outerId).Vlan(innerId);
}

FrameBuilder& FrameBuilder::Tag(uint16_t tpid, uint16_t tci) {
  tags_.push_back({tpid, tci});
  return *this;
}

FrameBuilder& FrameBuilder::Mpls(uint32_t label, uint8_t ttl) {
  mplsLabels_.push_back({label, ttl});
  return *this;
}

FrameBuilder& FrameBuilder::EtherType(uint16_t type) {
  etherType_ = type;
  return *this;
}
FrameBuilder& FrameBuilder::Goose() {
  return EtherType(kEtherTypeGoose);
}
FrameBuilder& FrameBuilder::Lldp() {
  return EtherType(kEtherTypeLldp);
}

FrameBuilder& FrameBuilder::Llc(uint8_t dsap, uint8_t ssap, uint8_t control) {
  llcHeader_ = {dsap, ssap, control};
  return *this;
}

FrameBuilder& FrameBuilder::LlcTwoByteControl(uint8_t dsap, uint8_t ssap, uint16_t control) {
  llcHeader_ = {dsap, ssap, static_cast<uint8_t>(control >> 8), static_cast<uint8_t>(control)};
  return *this;
}

FrameBuilder& FrameBuilder::Snap(uint32_t oui, uint16_t protocol) {
  llcHeader_ = {0xAA,
                0xAA,
                0x03,
                static_cast<uint8_t>(oui >> 16),
                static_cast<uint8_t>(oui >> 8),
                static_cast<uint8_t>(oui)};
  PutBe16(llcHeader_, protocol);
  return *this;
}

FrameBuilder& FrameBuilder::Cdp() {
  return Destination(kCdpMulticastMac).Snap(0x00000C, 0x2000);
}

FrameBuilder& FrameBuilder::LengthField(uint16_t length) {
  lengthField_ = length;
  return *this;
}

FrameBuilder& FrameBuilder::Ipv4() {
  ipv4_ = true;
  return *this;
}

FrameBuilder& FrameBuilder::SourceIp(std::string_view address) {
  sourceIp_ = Ipv4Address(address);
  return Ipv4();
}

FrameBuilder& FrameBuilder::DestinationIp(std::string_view address) {
  destinationIp_ = Ipv4Address(address);
  return Ipv4();
}

FrameBuilder& FrameBuilder::Tos(uint8_t tos) {
  tos_ = tos;
  return *this;
}

FrameBuilder& FrameBuilder::Ttl(uint8_t ttl) {
  ttl_ = ttl;
  return *this;
}

FrameBuilder& FrameBuilder::IpId(uint16_t id) {
  ipId_ = id;
  return *this;
}

FrameBuilder& FrameBuilder::ReservedFlag() {
  ipFlagsAndFragment_ |= 0x8000;
  return *this;
}

FrameBuilder& FrameBuilder::DontFragment() {
  ipFlagsAndFragment_ |= 0x4000;
  return *this;
}

FrameBuilder& FrameBuilder::MoreFragments() {
  ipFlagsAndFragment_ |= 0x2000;
  return *this;
}

FrameBuilder& FrameBuilder::FragmentOffset(uint16_t eightByteUnits) {
  ipFlagsAndFragment_ =
      static_cast<uint16_t>((ipFlagsAndFragment_ & 0xE000u) | (eightByteUnits & 0x1FFFu));
  return *this;
}

FrameBuilder& FrameBuilder::IpProtocol(uint8_t protocol) {
  ipProtocol_ = protocol;
  return *this;
}

FrameBuilder& FrameBuilder::IpOptions(std::initializer_list<uint8_t> options) {
  ipOptions_ = PaddedToWords(Bytes(options));
  return *this;
}

FrameBuilder& FrameBuilder::TotalLength(uint16_t length) {
  totalLength_ = length;
  return *this;
}

FrameBuilder& FrameBuilder::Tcp() {
  transport_ = Transport::kTcp;
  return Ipv4();
}

FrameBuilder& FrameBuilder::Udp() {
  transport_ = Transport::kUdp;
  return Ipv4();
}

FrameBuilder& FrameBuilder::Ports(uint16_t source, uint16_t destination) {
  sourcePort_ = source;
  destinationPort_ = destination;
  return *this;
}

FrameBuilder& FrameBuilder::Sequence(uint32_t number) {
  sequence_ = number;
  return *this;
}

FrameBuilder& FrameBuilder::AckNumber(uint32_t number) {
  ackNumber_ = number;
  return *this;
}

FrameBuilder& FrameBuilder::Window(uint16_t window) {
  window_ = window;
  return *this;
}

FrameBuilder& FrameBuilder::Cwr() {
  return TcpFlags(tcpFlags_ | 0x80);
}
FrameBuilder& FrameBuilder::Ece() {
  return TcpFlags(tcpFlags_ | 0x40);
}
FrameBuilder& FrameBuilder::Urg() {
  return TcpFlags(tcpFlags_ | 0x20);
}
FrameBuilder& FrameBuilder::Ack() {
  return TcpFlags(tcpFlags_ | 0x10);
}
FrameBuilder& FrameBuilder::Psh() {
  return TcpFlags(tcpFlags_ | 0x08);
}
FrameBuilder& FrameBuilder::Rst() {
  return TcpFlags(tcpFlags_ | 0x04);
}
FrameBuilder& FrameBuilder::Syn() {
  return TcpFlags(tcpFlags_ | 0x02);
}
FrameBuilder& FrameBuilder::Fin() {
  return TcpFlags(tcpFlags_ | 0x01);
}

FrameBuilder& FrameBuilder::TcpFlags(uint8_t flags) {
  tcpFlags_ = flags;
  return *this;
}

FrameBuilder& FrameBuilder::TcpOptions(const TcpOptionList& options) {
  tcpOptions_ = PaddedToWords(options.bytes());
  return *this;
}

FrameBuilder& FrameBuilder::DataOffset(uint8_t words) {
  dataOffset_ = words;
  return *this;
}

FrameBuilder& FrameBuilder::Payload(std::string_view text) {
  payload_.assign(text.begin(), text.end());
  return *this;
}

FrameBuilder& FrameBuilder::Payload(const Bytes& bytes) {
  payload_ = bytes;
  return *this;
}

FrameBuilder& FrameBuilder::PadTo(size_t frameSize) {
  padTo_ = frameSize;
  return *this;
}

Bytes FrameBuilder::Build() const {
  Bytes body;
  for (size_t i = 0; i < mplsLabels_.size(); ++i) {
    const auto [label, ttl] = mplsLabels_[i];
    const uint32_t bottom = i + 1 == mplsLabels_.size() ? 1 : 0;
    PutBe32(body, (label & 0xFFFFFu) << 12 | bottom << 8 | (ttl & 0xFFu));
  }
  Append(body, llcHeader_);
  if (ipv4_) {
    Append(body, BuildIpv4(BuildTransport()));
  }
  Append(body, payload_);

  Bytes frame;
  AppendLinkLayer(frame, body.size());
  Append(frame, body);
  if (frame.size() < padTo_) {
    frame.resize(padTo_, 0);
  }
  return frame;
}

void FrameBuilder::AppendLinkLayer(Bytes& frame, size_t bodySize) const {
  frame.assign(destination_.begin(), destination_.end());
  frame.insert(frame.end(), source_.begin(), source_.end());
  for (const auto& [tpid, tci] : tags_) {
    PutBe16(frame, tpid);
    PutBe16(frame, tci);
  }
  if (!llcHeader_.empty()) {
    PutBe16(frame, lengthField_.value_or(static_cast<uint16_t>(bodySize)));
  } else if (etherType_) {
    PutBe16(frame, *etherType_);
  } else if (!mplsLabels_.empty()) {
    PutBe16(frame, kEtherTypeMpls);
  } else if (ipv4_) {
    PutBe16(frame, kEtherTypeIpv4);
  } else {
    throw std::logic_error("frame without EtherType: call EtherType, Ipv4, Mpls or Llc");
  }
}

Bytes FrameBuilder::BuildIpv4(const Bytes& transport) const {
  const size_t headerSize = kIpv4HeaderSize + ipOptions_.size();
  const uint8_t protocol = ipProtocol_.value_or(transport_ == Transport::kTcp   ? kIpProtocolTcp
                                                : transport_ == Transport::kUdp ? kIpProtocolUdp
                                                                                : 0);
  Bytes packet;
  packet.push_back(static_cast<uint8_t>(0x40 | headerSize / 4));
  packet.push_back(tos_);
  PutBe16(packet, totalLength_.value_or(
                      static_cast<uint16_t>(headerSize + transport.size() + payload_.size())));
  PutBe16(packet, ipId_);
  PutBe16(packet, ipFlagsAndFragment_);
  packet.push_back(ttl_);
  packet.push_back(protocol);
  PutBe16(packet, 0);  // checksum, below
  PutBe32(packet, sourceIp_);
  PutBe32(packet, destinationIp_);
  Append(packet, ipOptions_);
  SetBe16(packet, 10, InternetChecksum(packet));
  Append(packet, transport);
  return packet;
}

Bytes FrameBuilder::BuildTransport() const {
  switch (transport_) {
    case Transport::kTcp:
      return BuildTcp();
    case Transport::kUdp:
      return BuildUdp();
    case Transport::kNone:
      break;
  }
  return {};
}

Bytes FrameBuilder::BuildTcp() const {
  const size_t headerSize = kTcpHeaderSize + tcpOptions_.size();
  Bytes segment;
  PutBe16(segment, sourcePort_);
  PutBe16(segment, destinationPort_);
  PutBe32(segment, sequence_);
  PutBe32(segment, ackNumber_);
  segment.push_back(static_cast<uint8_t>(dataOffset_.value_or(headerSize / 4) << 4));
  segment.push_back(tcpFlags_);
  PutBe16(segment, window_);
  PutBe16(segment, 0);  // checksum, below
  PutBe16(segment, 0);  // urgent pointer
  Append(segment, tcpOptions_);
  Bytes covered = segment;
  Append(covered, payload_);
  SetBe16(segment, 16,
          InternetChecksum(
              covered, PseudoHeaderSum(sourceIp_, destinationIp_, kIpProtocolTcp, covered.size())));
  return segment;
}

Bytes FrameBuilder::BuildUdp() const {
  const size_t length = kUdpHeaderSize + payload_.size();
  Bytes datagram;
  PutBe16(datagram, sourcePort_);
  PutBe16(datagram, destinationPort_);
  PutBe16(datagram, static_cast<uint32_t>(length));
  PutBe16(datagram, 0);  // checksum, below
  Bytes covered = datagram;
  Append(covered, payload_);
  const uint16_t checksum = InternetChecksum(
      covered, PseudoHeaderSum(sourceIp_, destinationIp_, kIpProtocolUdp, covered.size()));
  SetBe16(datagram, 6, checksum == 0 ? 0xFFFF : checksum);  // 0 would mean "no checksum"
  return datagram;
}

}  // namespace asset_discovery::test
