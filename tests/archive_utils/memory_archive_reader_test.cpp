/*
 * Builds ZIP archives in memory, opens them with CreateMemoryArchiveReader and checks which
 * entries reach the visitor, which code ReadEntries returns and which text GetLastError gives.
 * OpenArchive keeps the archive bytes and the reader together, and Collect turns a vector of Seen
 * into the visitor that records the pass. Malformed inputs start as valid BuildZip output and are
 * then cut short or patched in place, so offsets found before a patch still hold after it. Two
 * parameterized suites run the same archive through a table of limits and a table of faults.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive_utils/archive_reader.h"
#include "archive_utils/create_memory_archive_reader.h"
#include "support/zip_builder.h"

namespace archive_utils {
namespace {

using asset_discovery::test::BuildZip;
using asset_discovery::test::ZipMethod;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The top bit is set, so the value does not fit int32_t as a positive number. The cast gives
// -2147483573, which is what the signed code is compared with.
constexpr int32_t kReadFailed = static_cast<int32_t>(0x8000004BU);
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
// The order is number of files, size of one unpacked file, then total unpacked size; the limit
// cases below rely on it.
constexpr ArchiveLimits kNoLimits{kUnlimited, kUnlimited, kUnlimited};

// The defaulted comparison lets one matcher check directory, path and data of an entry together.
struct Seen {
  std::string topDirectory;
  std::string path;
  std::string data;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a check fails. It prints the size and
// not the data, since an entry here can be over 3 MiB.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{\"" << seen.topDirectory << "\", \"" << seen.path << "\", " << seen.data.size()
       << " bytes}";
}

// The visitor keeps a reference to the vector, which must outlive the ReadEntries call, and its
// own copy of goOn, which it returns after each entry.
ArchiveVisitor Collect(std::vector<Seen>& seen, bool goOn = true) {
  return [&seen, goOn](ArchiveHeader header) {
    // The header is taken by value, so its strings can be moved out instead of copying a large
    // entry again.
    seen.push_back(
        {std::move(header.topDirectory), std::move(header.path), std::move(header.data)});
    return goOn;
  };
}

std::vector<std::string> PathsOf(const std::vector<Seen>& seen) {
  std::vector<std::string> paths;
  for (const Seen& entry : seen) {
    paths.push_back(entry.path);
  }
  return paths;
}

// Bytes that deflate poorly and show any misplaced chunk.
std::string NoisyBytes(size_t size) {
  std::string bytes(size, '\0');
  // The fixed seed makes each run compress and compare the same bytes.
  uint32_t state = 12345;
  for (char& byte : bytes) {
    // Unsigned arithmetic wraps modulo 2^32, so the overflow here is well defined.
    state = state * 1103515245U + 12345U;
    // Takes bits 23 to 30 of the state. The low bits of such a generator repeat after a short
    // period and would give deflate patterns to use.
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

// The reader reads the bytes in place, so both live and die together.
class OpenArchive {
 public:
  // The bytes are moved into the member before the reader is created, because the reader must get
  // the address where they will stay.
  explicit OpenArchive(std::string bytes) : bytes_(std::move(bytes)) {
    reader_ = CreateMemoryArchiveReader(bytes_.data(), bytes_.size(), error_);
  }
  // A copied string would live at another address, while the reader would still point into the
  // first one.
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

  // Throws the stored error text when opening failed, so the test fails with the cause instead of
  // dereferencing a null pointer.
  IArchiveReader& Reader() {
    if (!reader_) {
      throw std::logic_error("archive did not open: " + error_);
    }
    return *reader_;
  }

 private:
  // Members are destroyed in reverse order, so the reader goes first, while the bytes it points
  // into still exist. Keep it declared last.
  std::string bytes_;
  std::string error_;
  std::unique_ptr<IArchiveReader> reader_;
};

// Byte surgery on archives written by BuildZip, for inputs libarchive would never write.
uint16_t Get16(const std::string& zip, size_t at) {
  // ZIP stores numbers with the low byte first: bytes 0x14 0x00 give 20. The cast to uint8_t comes
  // first because a signed char such as 0xFF would otherwise extend its sign over the high byte.
  // An offset beyond the end makes at() throw.
  return static_cast<uint16_t>(static_cast<uint8_t>(zip.at(at)) |
                               static_cast<uint8_t>(zip.at(at + 1)) << 8);
}

// Overwrites and never inserts, so the archive keeps its length. With byteCount 2 the value 0x0001
// becomes the bytes 01 00; byteCount must not exceed 8, the width of the value.
void PutLittleEndian(std::string& zip, size_t at, uint64_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) {
    zip.at(at + i) = static_cast<char>(value >> (8 * i));
  }
}

// Offsets count from the first byte of the signature. The length of the extra fields is not
// listed: in both kinds of header it is the two bytes right after the name length.
struct HeaderLayout {
  const char* signature;
  size_t flagsAt;  // general purpose bit flag
  size_t sizesAt;  // compressed size, then uncompressed size
  size_t nameLengthAt;
  size_t fixedSize;
};
constexpr HeaderLayout kLocalHeader{"PK\3\4", 6, 18, 26, 30};
constexpr HeaderLayout kCentralHeader{"PK\1\2", 8, 20, 28, 46};

// Searches on from the next byte after a signature that does not belong to the path, since the
// same four bytes may also begin another entry's header or occur inside data. Throws when nothing
// matches, so a mistyped path cannot leave an archive unpatched.
size_t FindHeader(const std::string& zip, const HeaderLayout& layout, const std::string& path) {
  for (size_t at = zip.find(layout.signature); at != std::string::npos;
       at = zip.find(layout.signature, at + 1)) {
    // The length must match too, or looking for "a" would also accept the header of an entry
    // called "ab".
    if (Get16(zip, at + layout.nameLengthAt) == path.size() &&
        zip.compare(at + layout.fixedSize, path.size(), path) == 0) {
      return at;
    }
  }
  throw std::logic_error("no header for " + path);
}

// Entry data follows the fixed part, the name and the extra fields of the local header. For
// "stored" with 20 bytes of extra fields it starts 30 + 6 + 20 = 56 bytes after the signature.
size_t DataOffset(const std::string& zip, const std::string& path) {
  const size_t at = FindHeader(zip, kLocalHeader, path);
  return at + kLocalHeader.fixedSize + path.size() + Get16(zip, at + kLocalHeader.nameLengthAt + 2);
}

// Makes both headers of `path` declare `size` unpacked bytes through a Zip64 field, which takes
// the place of the 20 bytes of extra fields libarchive writes.
std::string WithDeclaredSize(std::string zip, const std::string& path, uint64_t size) {
  // Both headers are patched so that they agree on the size, whichever one a reader goes by.
  for (const HeaderLayout* layout : {&kLocalHeader, &kCentralHeader}) {
    const size_t at = FindHeader(zip, *layout, path);
    const size_t extraAt = at + layout->fixedSize + path.size();
    // The new field takes 2 + 2 + 8 + 8 = 20 bytes. With less room it would run into what follows,
    // and with more it would leave part of the old fields behind.
    if (Get16(zip, at + layout->nameLengthAt + 2) != 20) {
      throw std::logic_error("unexpected extra fields for " + path);
    }
    // Must be read before the next step overwrites it. The high half is widened to 64 bits before
    // the shift, so no bit is lost.
    const uint64_t compressed =
        Get16(zip, at + layout->sizesAt) | uint64_t{Get16(zip, at + layout->sizesAt + 2)} << 16;
    // Fills both adjacent 4-byte sizes with ones in a single write; that value tells a reader to
    // take the sizes from the Zip64 field.
    PutLittleEndian(zip, at + layout->sizesAt, 0xFFFFFFFFFFFFFFFFU, 8);
    // The field starts with its tag, 1, and the length of its content, 16 bytes for two 8-byte
    // sizes.
    PutLittleEndian(zip, extraAt, 0x0001, 2);
    PutLittleEndian(zip, extraAt + 2, 16, 2);
    // The Zip64 field holds the uncompressed size first, the reverse of the order in the header
    // itself.
    PutLittleEndian(zip, extraAt + 4, size, 8);
    PutLittleEndian(zip, extraAt + 12, compressed, 8);
  }
  return zip;
}

// Marks `path` as encrypted the traditional PKWARE way: bit 0 of the flags of both headers.
std::string WithEncryptionFlag(std::string zip, const std::string& path) {
  for (const HeaderLayout* layout : {&kLocalHeader, &kCentralHeader}) {
    const size_t at = FindHeader(zip, *layout, path) + layout->flagsAt;
    // Setting the bit with OR keeps the other flags the writer stored there.
    PutLittleEndian(zip, at, Get16(zip, at) | 1U, 2);
  }
  return zip;
}

// ---------------------------------------------------------------------------------------------

TEST(MemoryArchiveReaderTest, HandsEveryNonEmptyEntryWholeInArchiveOrder) {
  // Larger than one read, so the entry is assembled from several.
  const std::string large = NoisyBytes(3 * 1024 * 1024 + 17);
  // The length is given because the text contains zero bytes; without it the string would end
  // before its first character.
  const std::string binary("\0\x01\xff\0tail", 8);
  OpenArchive archive(BuildZip({
      {"protocol_stack_features_v3.yaml", "features: 1\n", ZipMethod::kStored},
      {"rules", "", ZipMethod::kStored, true},
      {"rules/asset/plc.yaml", "asset_rule:\n  id: 1\n"},
      {"rules2/a/b/deep.yaml", binary, ZipMethod::kStored},
      {"large.bin", large},
      {"/rooted/file", "r"},
  }));

  std::vector<Seen> seen;
  EXPECT_EQ(archive.Reader().ReadEntries(Collect(seen), kNoLimits).code, 0);

  // The top directory is the part before the first slash: "rules2" for "rules2/a/b/deep.yaml", and
  // empty both for a file at the root and for "/rooted/file", which starts with a slash. The entry
  // for the directory "rules" does not appear.
  EXPECT_THAT(seen, ElementsAre(Seen{"", "protocol_stack_features_v3.yaml", "features: 1\n"},
                                Seen{"rules", "rules/asset/plc.yaml", "asset_rule:\n  id: 1\n"},
                                Seen{"rules2", "rules2/a/b/deep.yaml", binary},
                                Seen{"", "large.bin", large}, Seen{"", "/rooted/file", "r"}));
  EXPECT_EQ(archive.Reader().GetLastError(), "");
}

TEST(MemoryArchiveReaderTest, DirectoriesAndEmptyFilesAreNeverVisited) {
  OpenArchive archive(BuildZip({
      {"rules", "", ZipMethod::kStored, true},
      {"rules/sub", "", ZipMethod::kDeflated, true},
      {"rules/empty_stored.yaml", "", ZipMethod::kStored},
      {"empty_deflated.yaml", "", ZipMethod::kDeflated},
  }));

  std::vector<Seen> seen;
  EXPECT_EQ(archive.Reader().ReadEntries(Collect(seen), kNoLimits).code, 0);
  EXPECT_THAT(seen, IsEmpty());
}

TEST(MemoryArchiveReaderTest, VisitorReturningFalseStopsWithSuccess) {
  OpenArchive archive(BuildZip({{"a", "1"}, {"b", "2"}}));

  std::vector<Seen> seen;
  // The visitor records "a" and returns false, so "b" is never handed over; stopping this way is
  // not an error and leaves no error text.
  EXPECT_EQ(archive.Reader().ReadEntries(Collect(seen, false), kNoLimits).code, 0);
  EXPECT_THAT(PathsOf(seen), ElementsAre("a"));
  EXPECT_EQ(archive.Reader().GetLastError(), "");
}

TEST(MemoryArchiveReaderTest, VisitorExceptionPassesOutAndLeavesReaderDestructible) {
  auto archive = std::make_unique<OpenArchive>(BuildZip({{"a", "1"}, {"b", "2"}}));
  // The return type is spelled out because a body that only throws would be deduced as void, while
  // a visitor must return bool.
  const auto throwing = [](ArchiveHeader) -> bool { throw std::runtime_error("visitor"); };
  EXPECT_THROW(archive->Reader().ReadEntries(throwing, kNoLimits), std::runtime_error);
  // Destroying the archive inside the test shows that a pass broken off by an exception leaves the
  // reader in a state its destructor can handle.
  archive.reset();
}

// ---------------------------------------------------------------------------------------------

struct LimitCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // valid in an identifier.
  const char* name;
  ArchiveLimits limits;
  int32_t code;
  std::vector<std::string> visited;
  std::string lastError;
};

void PrintTo(const LimitCase& param, std::ostream* out) {
  *out << param.name;
}

class MemoryArchiveLimitsTest : public ::testing::TestWithParam<LimitCase> {};

// Three non-empty entries of 10, 30 and 20 bytes; the directory and the empty file do not count.
TEST_P(MemoryArchiveLimitsTest, RefusesTheFirstEntryBeyondALimit) {
  const LimitCase& param = GetParam();
  OpenArchive archive(BuildZip({
      {"rules", "", ZipMethod::kStored, true},
      {"rules/ten", std::string(10, 'a'), ZipMethod::kStored},
      {"rules/empty", ""},
      {"rules/thirty", std::string(30, 'b')},
      {"twenty", std::string(20, 'c')},
  }));

  std::vector<Seen> seen;
  EXPECT_EQ(archive.Reader().ReadEntries(Collect(seen), param.limits).code, param.code);
  // Entries before the refused one have already reached the visitor; a limit ends the pass but
  // takes nothing back.
  EXPECT_EQ(PathsOf(seen), param.visited);
  EXPECT_EQ(archive.Reader().GetLastError(), param.lastError);
}

const std::vector<std::string> kAllThree{"rules/ten", "rules/thirty", "twenty"};

// A limit is the largest value still accepted: 3 files, 30 bytes and 10 + 30 + 20 = 60 bytes in
// total pass, and one less of any refuses. The messages quote the value that would have been
// reached, such as 60 against 59. In the last two cases the first entry breaks several limits at
// once, so the message reveals the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryArchiveLimitsTest,
    ::testing::Values(
        LimitCase{"AllAtTheirBounds", {3, 30, 60}, 0, kAllThree, ""},
        LimitCase{"OneFileTooMany",
                  {2, kUnlimited, kUnlimited},
                  kReadFailed,
                  {"rules/ten", "rules/thirty"},
                  "Max files count exceeded: 3"},
        LimitCase{"OneByteTooLarge",
                  {kUnlimited, 29, kUnlimited},
                  kReadFailed,
                  {"rules/ten"},
                  "File size too big: 30 bytes, max allowed: 29 bytes"},
        LimitCase{"OneByteTooMuchInTotal",
                  {kUnlimited, kUnlimited, 59},
                  kReadFailed,
                  {"rules/ten", "rules/thirty"},
                  "Total unpacked archive size exceeded: 60 bytes, max allowed: 59 bytes"},
        LimitCase{
            "CountCheckedBeforeSize", {0, 0, 0}, kReadFailed, {}, "Max files count exceeded: 1"},
        LimitCase{"SizeCheckedBeforeTotal",
                  {kUnlimited, 5, 5},
                  kReadFailed,
                  {},
                  "File size too big: 10 bytes, max allowed: 5 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryArchiveReaderTest, SizeLimitsApplyToUnpackedAndDeclaredSizesBeforeReading) {
  const std::string bomb = BuildZip({{"bomb", std::string(8 * 1024 * 1024, '\0')}});
  // Makes sure the packed archive is far below the 1 MiB limit, so a refusal can only come from
  // the unpacked size of 8 MiB.
  ASSERT_LT(bomb.size(), 64 * 1024U);
  const ArchiveLimits limits{kUnlimited, 1024 * 1024, kUnlimited};

  std::vector<Seen> seen;
  OpenArchive deflated(bomb);
  EXPECT_EQ(deflated.Reader().ReadEntries(Collect(seen), limits).code, kReadFailed);
  EXPECT_EQ(deflated.Reader().GetLastError(),
            "File size too big: 8388608 bytes, max allowed: 1048576 bytes");

  // The entry holds 4 bytes but declares 2^62. The message quotes the declared number, so that is
  // what the limit is compared with.
  OpenArchive forged(WithDeclaredSize(BuildZip({{"forged", "tiny"}}), "forged", uint64_t{1} << 62));
  EXPECT_EQ(forged.Reader().ReadEntries(Collect(seen), limits).code, kReadFailed);
  EXPECT_EQ(forged.Reader().GetLastError(),
            "File size too big: 4611686018427387904 bytes, max allowed: 1048576 bytes");
  // Both passes share the vector, so this covers the two archives together.
  EXPECT_THAT(seen, IsEmpty());
}

// ---------------------------------------------------------------------------------------------

struct MalformedCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  std::string (*corrupt)(const std::string& zip);
  std::vector<std::string> visited;
  std::string lastError;
};

void PrintTo(const MalformedCase& param, std::ostream* out) {
  *out << param.name;
}

class MemoryArchiveMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

// Read without limits, as the rules archive is: the fault alone must stop the pass.
TEST_P(MemoryArchiveMalformedTest, FailsWithoutVisitingTheBrokenEntry) {
  // The entries before the patched one are intact, so the visited list shows how far the pass got
  // before it failed.
  const std::string zip = BuildZip({
      {"first", "first entry", ZipMethod::kStored},
      {"stored", "stored entry data", ZipMethod::kStored},
      {"deflated", NoisyBytes(4000)},
  });
  OpenArchive archive(GetParam().corrupt(zip));

  std::vector<Seen> seen;
  EXPECT_EQ(archive.Reader().ReadEntries(Collect(seen), kNoLimits).code, kReadFailed);
  EXPECT_EQ(PathsOf(seen), GetParam().visited);
  EXPECT_EQ(archive.Reader().GetLastError(), GetParam().lastError);
}

const std::string kBadEntryData = "Unable to read archive entry data: invalid entry data size";

INSTANTIATE_TEST_SUITE_P(
    Malformed, MemoryArchiveMalformedTest,
    ::testing::Values(
        MalformedCase{"EndsInsideAHeader",
                      [](const std::string& zip) {
                        // Keeps 10 of the 30 fixed bytes of the second local header, after the
                        // whole of the first entry.
                        return zip.substr(0, FindHeader(zip, kLocalHeader, "stored") + 10);
                      },
                      {"first"},
                      "Unable to read archive entries. Fatal error occurred: Truncated ZIP file "
                      "header"},
        MalformedCase{
            "EndsInsideEntryData",
            [](const std::string& zip) { return zip.substr(0, DataOffset(zip, "stored") + 5); },
            {"first"},
            kBadEntryData},
        MalformedCase{"DeclaresMoreThanItHolds",
                      [](const std::string& zip) { return WithDeclaredSize(zip, "stored", 100); },
                      {"first"},
                      kBadEntryData},
        MalformedCase{"DeclaresATebibyte",
                      [](const std::string& zip) {
                        // The entry really holds 17 bytes. The pass runs without limits, so no
                        // limit can refuse 2^40 bytes first, and the outcome must match that of
                        // the smaller false size.
                        return WithDeclaredSize(zip, "stored", uint64_t{1} << 40);
                      },
                      {"first"},
                      kBadEntryData},
        MalformedCase{"DeclaresTheLargestSignedSize",
                      [](const std::string& zip) {
                        // This is 2^63 - 1, the largest size a signed 64-bit number can hold. The
                        // patched entry is the last one, so both entries before it are visited.
                        return WithDeclaredSize(zip, "deflated",
                                                std::numeric_limits<int64_t>::max());
                      },
                      {"first", "stored"},
                      kBadEntryData},
        // No passphrase is ever supplied, so the data cannot be read.
        MalformedCase{"EncryptedEntry",
                      [](const std::string& zip) { return WithEncryptionFlag(zip, "stored"); },
                      {"first"},
                      kBadEntryData},
        MalformedCase{"CorruptedDeflateStream",
                      [](const std::string& zip) {
                        // Only the first data byte changes, so the header stays readable. Deflate
                        // takes bits from the low end: bit 0 marks the last block and bits 1 and 2
                        // give its type, which 0xFF sets to 3.
                        std::string corrupted = zip;
                        // Block type 3 does not exist.
                        corrupted.at(DataOffset(zip, "deflated")) = '\xff';
                        return corrupted;
                      },
                      {"first", "stored"},
                      kBadEntryData}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST(CreateMemoryArchiveReaderTest, RefusesBytesThatAreNotAZipArchive) {
  // No bytes at all, plain text, and the ten bytes of a gzip header, which is a compressed format
  // but not a ZIP archive.
  for (const std::string& bytes : {std::string(), std::string("just some text, not an archive"),
                                   std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)}) {
    // Starts out filled to show that a failure replaces the text instead of adding to it.
    std::string error = "earlier text";
    EXPECT_EQ(CreateMemoryArchiveReader(bytes.data(), bytes.size(), error), nullptr);
    EXPECT_EQ(error, "Unable to set read open memory: Unrecognized archive format");
  }
}

TEST(CreateMemoryArchiveReaderTest, SuccessLeavesErrorUntouched) {
  const std::string zip = BuildZip({{"a", "1"}});
  std::string error = "earlier text";
  EXPECT_NE(CreateMemoryArchiveReader(zip.data(), zip.size(), error), nullptr);
  EXPECT_EQ(error, "earlier text");
}

}  // namespace
}  // namespace archive_utils
