#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "postprocess/post_processor.h"

namespace asset_discovery {
namespace {

using namespace std::string_literals;

std::string Apply(std::string_view name, std::string text) {
  PostProcessorTable().at(std::string{name})(text);
  return text;
}

std::string Hostname(std::string text) {
  return Apply("hostname_from_ntlm_ssp", std::move(text));
}

std::string DomainAndUser(std::string text) {
  return Apply("domain_and_username_from_ntlm_ssp", std::move(text));
}

std::string Utf16Le(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Field positions of the two message layouts: each field is a 16-bit length, a 16-bit maximum
// length and a 32-bit offset into the message.
constexpr std::size_t kAuthDomain = 28;
constexpr std::size_t kAuthUser = 36;
constexpr std::size_t kAuthWorkstation = 44;
constexpr std::size_t kAuthFlags = 60;
constexpr std::size_t kAuthHeaderWithVersion = 72;
constexpr std::size_t kChallengeFlags = 20;
constexpr std::size_t kChallengeTargetInfo = 40;
constexpr std::size_t kChallengeHeaderWithVersion = 56;
constexpr std::uint32_t kUnicode = 0x00000001;
constexpr std::uint32_t kOem = 0x00000002;

// Lays out an NTLMSSP message: signature, type, a zeroed header and a payload that fields point
// into.
class NtlmMessage {
 public:
  NtlmMessage(std::uint32_t type, std::size_t header_size) : bytes_("NTLMSSP\0"s) {
    PutLe32(type);
    bytes_.resize(header_size, '\0');
  }

  NtlmMessage& Flags(std::size_t at, std::uint32_t flags) { return SetLe32(at, flags); }

  // Appends the payload and points the field at it.
  NtlmMessage& Field(std::size_t at, std::string_view payload) {
    const auto length = static_cast<std::uint16_t>(payload.size());
    Locate(at, length, length, static_cast<std::uint32_t>(bytes_.size()));
    bytes_ += payload;
    return *this;
  }

  NtlmMessage& Locate(std::size_t at, std::uint16_t length, std::uint16_t max_length,
                      std::uint32_t offset) {
    SetLe16(at, length);
    SetLe16(at + 2, max_length);
    return SetLe32(at + 4, offset);
  }

  NtlmMessage& Append(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }

 private:
  void PutLe32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes_ += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  NtlmMessage& SetLe16(std::size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<char>(value & 0xFF);
    bytes_[at + 1] = static_cast<char>(value >> 8);
    return *this;
  }
  NtlmMessage& SetLe32(std::size_t at, std::uint32_t value) {
    SetLe16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    return SetLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
  }

  std::string bytes_;
};

NtlmMessage Authenticate(std::string_view domain, std::string_view user,
                         std::string_view workstation) {
  NtlmMessage message(3, kAuthHeaderWithVersion);
  message.Flags(kAuthFlags, kUnicode)
      .Field(kAuthDomain, Utf16Le(domain))
      .Field(kAuthUser, Utf16Le(user))
      .Field(kAuthWorkstation, Utf16Le(workstation));
  return message;
}

std::string AvPair(std::uint16_t id, std::string_view value) {
  std::string pair;
  pair += static_cast<char>(id & 0xFF);
  pair += static_cast<char>(id >> 8);
  pair += static_cast<char>(value.size() & 0xFF);
  pair += static_cast<char>(value.size() >> 8);
  return pair + std::string{value};
}

const std::string kEndOfList = AvPair(0, "");

NtlmMessage Challenge(std::string_view target_info) {
  NtlmMessage message(2, kChallengeHeaderWithVersion);
  message.Flags(kChallengeFlags, kUnicode).Field(kChallengeTargetInfo, target_info);
  return message;
}

TEST(NtlmHostnameTest, ReadsAuthenticateWorkstationAsUtf8) {
  EXPECT_EQ(Hostname(Authenticate("CORP", "alice", "WS-01").Bytes()), "WS-01");
  // U+00DC and U+20AC widen to two and three UTF-8 bytes.
  EXPECT_EQ(
      Hostname(Authenticate("", "", "").Field(kAuthWorkstation, "P\x00\xdc\x00\xac\x20"s).Bytes()),
      "P\xc3\x9c\xe2\x82\xac");
}

TEST(NtlmHostnameTest, ReadsChallengeComputerNameAfterOtherPairs) {
  const std::string pairs = AvPair(2, Utf16Le("CORP")) + kEndOfList + AvPair(1, Utf16Le("SRV7")) +
                            AvPair(1, Utf16Le("LATER"));
  EXPECT_EQ(Hostname(Challenge(pairs).Bytes()), "SRV7");
}

TEST(NtlmHostnameTest, DropsUnconvertibleUtf16) {
  // A lone surrogate or a dangling odd byte at the end is dropped, the rest is kept.
  for (const std::string& name : {"A\x00"
                                  "B\x00\x00\xd8"s,
                                  "A\x00"
                                  "B\x00\x00\xdc"s,
                                  "A\x00"
                                  "B\x00"
                                  "C"s}) {
    EXPECT_EQ(Hostname(Challenge(AvPair(1, name)).Bytes()), "AB");
    EXPECT_EQ(Hostname(Authenticate("", "", "").Field(kAuthWorkstation, name).Bytes()), "AB");
  }
}

TEST(NtlmHostnameTest, LeavesOtherTextsUnchanged) {
  const std::string negotiate = NtlmMessage(1, 32).Bytes();
  const std::string unknown_type = NtlmMessage(4, 80).Bytes();
  const std::string short_text = "NTLMSSP\0\x03\x00\x00"s;
  std::string bad_signature = Authenticate("D", "U", "W").Bytes();
  bad_signature[7] = 'X';
  for (const std::string& text : {negotiate, unknown_type, short_text, bad_signature}) {
    EXPECT_EQ(Hostname(text), text) << testing::PrintToString(text);
  }
}

struct HostileCase {
  std::string description;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& value) {
  return out << value.description;
}

class NtlmHostnameClearsTest : public testing::TestWithParam<HostileCase> {};

TEST_P(NtlmHostnameClearsTest, ClearsText) {
  EXPECT_EQ(Hostname(GetParam().message), "");
}

NtlmMessage AuthenticateWithWorkstationAt(std::uint16_t length, std::uint16_t max_length,
                                          std::uint32_t offset) {
  NtlmMessage message = Authenticate("", "", "");
  message.Append(Utf16Le("HOST")).Locate(kAuthWorkstation, length, max_length, offset);
  return message;
}

NtlmMessage ChallengeWithTargetInfoAt(std::uint16_t length, std::uint16_t max_length,
                                      std::uint32_t offset) {
  NtlmMessage message = Challenge(AvPair(1, Utf16Le("HOST")));
  message.Locate(kChallengeTargetInfo, length, max_length, offset);
  return message;
}

// Target information pointing at a name pair in the header's reserved bytes (32 to 39).
std::string ChallengeWithNamePairInHeader() {
  std::string message = ChallengeWithTargetInfoAt(8, 8, 32).Bytes();
  message.replace(32, 8, AvPair(1, Utf16Le("HI")));
  return message;
}

constexpr std::uint32_t kPayload = kAuthHeaderWithVersion;

INSTANTIATE_TEST_SUITE_P(
    Authenticate, NtlmHostnameClearsTest,
    testing::Values(
        HostileCase{"header only", NtlmMessage(3, 12).Bytes()},
        // A workstation name inside a 64-byte header is not read.
        HostileCase{"64 bytes", NtlmMessage(3, 64)
                                    .Flags(kAuthFlags, kUnicode)
                                    .Locate(kAuthWorkstation, 2, 2, 0)
                                    .Bytes()},
        HostileCase{"OEM names", Authenticate("D", "U", "W").Flags(kAuthFlags, kOem).Bytes()},
        HostileCase{"past the end", AuthenticateWithWorkstationAt(9, 9, kPayload).Bytes()},
        HostileCase{"maximum past the end", AuthenticateWithWorkstationAt(8, 9, kPayload).Bytes()},
        // 0xFFFFFFFF + 2 wraps to 1 in 32 bits.
        HostileCase{"offset wraps", AuthenticateWithWorkstationAt(2, 2, 0xFFFFFFFF).Bytes()},
        HostileCase{"offset at 4 GiB", AuthenticateWithWorkstationAt(0, 0, 0xFFFFFFF0).Bytes()}));

INSTANTIATE_TEST_SUITE_P(
    Challenge, NtlmHostnameClearsTest,
    testing::Values(
        HostileCase{"header only", NtlmMessage(2, 12).Bytes()},
        HostileCase{"OEM names",
                    Challenge(AvPair(1, Utf16Le("H"))).Flags(kChallengeFlags, kOem).Bytes()},
        HostileCase{"no computer name", Challenge(AvPair(2, Utf16Le("CORP")) + kEndOfList).Bytes()},
        HostileCase{"pair longer than the rest", Challenge(AvPair(1, "H\0"s).substr(0, 5)).Bytes()},
        // The pair fits the message but not the target information that holds it.
        HostileCase{"pair past the field", ChallengeWithTargetInfoAt(5, 5, 56).Bytes()},
        HostileCase{"three bytes of pairs", ChallengeWithTargetInfoAt(3, 3, 56).Bytes()},
        HostileCase{"empty field", ChallengeWithTargetInfoAt(0, 0, 56).Bytes()},
        HostileCase{"offset inside the header", ChallengeWithTargetInfoAt(12, 12, 47).Bytes()},
        HostileCase{"name pair inside the header", ChallengeWithNamePairInHeader()},
        HostileCase{"field past the end", ChallengeWithTargetInfoAt(13, 13, 56).Bytes()},
        HostileCase{"maximum beyond the text", ChallengeWithTargetInfoAt(12, 0xFFFF, 56).Bytes()},
        HostileCase{"offset wraps", ChallengeWithTargetInfoAt(12, 12, 0xFFFFFFFC).Bytes()}));

TEST(NtlmDomainAndUserTest, JoinsDomainAndUserWithSlash) {
  EXPECT_EQ(DomainAndUser(Authenticate("CORP", "alice", "WS-01").Bytes()), "CORP/alice");
  EXPECT_EQ(DomainAndUser(Authenticate("", "", "WS-01").Bytes()), "/");
  EXPECT_EQ(DomainAndUser(Authenticate("", "", "")
                              .Field(kAuthUser, "j\x00\xfc\x00r\x00g\x00"s)
                              .Field(kAuthDomain, "x\x00\x00\xdc"s)
                              .Bytes()),
            "x/j\xc3\xbcrg");
  // No version field: the names may start right after the 64-byte header.
  NtlmMessage without_version(3, 64);
  without_version.Flags(kAuthFlags, kUnicode)
      .Field(kAuthDomain, Utf16Le("D"))
      .Field(kAuthUser, Utf16Le("U"));
  EXPECT_EQ(DomainAndUser(without_version.Bytes()), "D/U");
}

class NtlmDomainAndUserClearsTest : public testing::TestWithParam<HostileCase> {};

TEST_P(NtlmDomainAndUserClearsTest, ClearsText) {
  EXPECT_EQ(DomainAndUser(GetParam().message), "");
}

INSTANTIATE_TEST_SUITE_P(
    NotAuthenticate, NtlmDomainAndUserClearsTest,
    testing::Values(HostileCase{"empty", ""}, HostileCase{"plain text", "hello, world"},
                    HostileCase{"negotiate", NtlmMessage(1, 32).Bytes()},
                    HostileCase{"challenge", Challenge(AvPair(1, Utf16Le("HOST"))).Bytes()},
                    // Without its last byte, a header that reads as "/" is refused.
                    HostileCase{
                        "63 bytes",
                        NtlmMessage(3, 64).Flags(kAuthFlags, kUnicode).Bytes().substr(0, 63)}));

INSTANTIATE_TEST_SUITE_P(
    BadFields, NtlmDomainAndUserClearsTest,
    testing::Values(
        HostileCase{"OEM names", Authenticate("D", "U", "W").Flags(kAuthFlags, kOem).Bytes()},
        HostileCase{"domain maximum differs",
                    Authenticate("D", "U", "W").Locate(kAuthDomain, 2, 4, kPayload).Bytes()},
        HostileCase{"user maximum differs",
                    Authenticate("D", "U", "W").Locate(kAuthUser, 2, 0, kPayload).Bytes()},
        HostileCase{"domain past the end",
                    Authenticate("D", "U", "W").Locate(kAuthDomain, 7, 7, kPayload).Bytes()},
        HostileCase{"user past the end",
                    Authenticate("D", "U", "W").Locate(kAuthUser, 2, 2, kPayload + 5).Bytes()},
        HostileCase{"domain offset wraps",
                    Authenticate("D", "U", "W").Locate(kAuthDomain, 2, 2, 0xFFFFFFFF).Bytes()},
        HostileCase{"user offset wraps",
                    Authenticate("D", "U", "W").Locate(kAuthUser, 4, 4, 0xFFFFFFFE).Bytes()}));

}  // namespace
}  // namespace asset_discovery
