#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <boost/locale/encoding.hpp>

#include "postprocess/post_process_functions.h"

// Readers of NTLMSSP messages captured from the wire. Every offset and length comes from the
// packet, so each bound is checked in 64-bit arithmetic, where a 32-bit offset plus a 16-bit
// length cannot wrap, before any byte is read.
namespace asset_discovery {
namespace {

constexpr std::string_view kSignature{"NTLMSSP\0", 8};
constexpr std::size_t kHeaderSize = 12;
constexpr std::uint64_t kChallengeMessage = 2;
constexpr std::uint64_t kAuthenticateMessage = 3;
constexpr unsigned kNegotiateUnicode = 0x01;
constexpr std::uint64_t kAvIdNbComputerName = 1;
constexpr std::size_t kAvPairHeaderSize = 4;

// The callers have checked that the bytes read lie inside the text.
std::uint64_t ReadLe16(std::string_view text, std::size_t at) {
  return static_cast<std::uint64_t>(static_cast<unsigned char>(text[at])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(text[at + 1])) << 8;
}

std::uint64_t ReadLe32(std::string_view text, std::size_t at) {
  return ReadLe16(text, at) | ReadLe16(text, at + 2) << 16;
}

bool HasUnicodeFlag(std::string_view text, std::size_t flags_at) {
  return (static_cast<unsigned char>(text[flags_at]) & kNegotiateUnicode) != 0;
}

// A length, maximum length and offset triple that locates a payload field of a message.
struct FieldLocation {
  std::uint64_t length;
  std::uint64_t max_length;
  std::uint64_t offset;
};

FieldLocation ReadFieldLocation(std::string_view text, std::size_t at) {
  return {ReadLe16(text, at), ReadLe16(text, at + 2), ReadLe32(text, at + 4)};
}

bool LiesWithin(std::string_view text, std::uint64_t offset, std::uint64_t length) {
  return offset + length <= text.size();
}

// Invalid UTF-16 units are dropped rather than failing the conversion.
std::string Utf16LeToUtf8(std::string_view bytes) {
  return boost::locale::conv::to_utf<char>(bytes.data(), bytes.data() + bytes.size(), "UTF-16LE",
                                           boost::locale::conv::skip);
}

// The message type, or 0 when the text is no NTLMSSP message.
std::uint64_t MessageType(std::string_view text) {
  if (text.size() < kHeaderSize || !text.starts_with(kSignature)) {
    return 0;
  }
  return ReadLe32(text, kSignature.size());
}

// The workstation name of an AUTHENTICATE message; empty when the message does not hold one.
std::string AuthenticateWorkstation(std::string_view text) {
  if (text.size() < 65 || !HasUnicodeFlag(text, 60)) {
    return {};
  }
  const FieldLocation workstation = ReadFieldLocation(text, 44);
  if (!LiesWithin(text, workstation.offset, workstation.length) ||
      !LiesWithin(text, workstation.offset, workstation.max_length)) {
    return {};
  }
  return Utf16LeToUtf8(text.substr(workstation.offset, workstation.length));
}

// The NetBIOS computer name among the AV pairs of a CHALLENGE message's target information;
// empty when there is none.
std::string ChallengeComputerName(std::string_view text) {
  constexpr std::size_t kChallengeHeaderSize = 48;
  if (text.size() < kChallengeHeaderSize || !HasUnicodeFlag(text, 20)) {
    return {};
  }
  const FieldLocation target_info = ReadFieldLocation(text, 40);
  if (target_info.offset > text.size() || target_info.length > text.size() ||
      target_info.max_length > text.size() || target_info.offset < kChallengeHeaderSize ||
      target_info.length == 0 || !LiesWithin(text, target_info.offset, target_info.length)) {
    return {};
  }
  std::string_view pairs = text.substr(target_info.offset, target_info.length);
  while (pairs.size() >= kAvPairHeaderSize) {
    const std::uint64_t id = ReadLe16(pairs, 0);
    const std::uint64_t length = ReadLe16(pairs, 2);
    pairs.remove_prefix(kAvPairHeaderSize);
    if (length > pairs.size()) {
      return {};
    }
    if (id == kAvIdNbComputerName) {
      return Utf16LeToUtf8(pairs.substr(0, length));
    }
    pairs.remove_prefix(length);
  }
  return {};
}

}  // namespace

void hostname_from_ntlm_ssp(std::string& text) {
  const std::uint64_t type = MessageType(text);
  if (type == kAuthenticateMessage) {
    text = AuthenticateWorkstation(text);
  } else if (type == kChallengeMessage) {
    text = ChallengeComputerName(text);
  }
}

void domain_and_username_from_ntlm_ssp(std::string& text) {
  if (MessageType(text) != kAuthenticateMessage || text.size() < 64 || !HasUnicodeFlag(text, 60)) {
    text.clear();
    return;
  }
  const FieldLocation domain = ReadFieldLocation(text, 28);
  const FieldLocation user = ReadFieldLocation(text, 36);
  if (domain.length != domain.max_length || user.length != user.max_length ||
      !LiesWithin(text, domain.offset, domain.length) ||
      !LiesWithin(text, user.offset, user.length)) {
    text.clear();
    return;
  }
  std::string names = Utf16LeToUtf8(std::string_view{text}.substr(domain.offset, domain.length));
  names += '/';
  names += Utf16LeToUtf8(std::string_view{text}.substr(user.offset, user.length));
  text = std::move(names);
}

}  // namespace asset_discovery
