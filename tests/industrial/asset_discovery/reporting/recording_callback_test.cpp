/*
 * Tests the recorder that other tests use in place of a host's callback. Calls made through the
 * IScannerCallback interface are stored in order as values that can be compared and printed. The
 * cases concentrate on details that a plain copy of the arguments would lose: whether parameter
 * views touch in memory, whether a record was passed, and whether a mask was given.
 */
#include "support/recording_callback.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace asset_discovery::test {
namespace {

TEST(RecordingCallbackTest, RecordsEveryOperationAsAComparableValue) {
  RecordingCallback recorder;
  api8::IScannerCallback& callback = recorder;
  const std::string buffer = "abcde";
  const std::string apart = "xyz";
  api8::ExtendedAttributeRecord record{};
  record.bytes[0] = 0xAB;
  record.value = 513;

  callback.OnHost(90, 1, 2, 0);
  callback.OnProtocolStack(12);
  callback.OnLocalizedAttribute(1, 65, 7);
  // The three views cover [0,2), [2,2) and [2,5) of one buffer, each starting where the previous
  // one ends, so they count as back to back even with an empty one between.
  callback.OnLocalizedAttributeWithParams(
      33, 70,
      {std::string_view(buffer).substr(0, 2), std::string_view(buffer).substr(2, 0),
       std::string_view(buffer).substr(2, 3)},
      3);
  // Two separate strings cannot be back to back, since a terminator follows the text of the first.
  // The expected call carries false for this.
  callback.OnLocalizedAttributeWithParams(33, 70, {buffer, apart}, 3);
  // The explicit length keeps the zero byte and the character after it.
  callback.OnStringAttribute(34, std::string_view("a\0b", 3), 4);
  callback.OnExtendedAttribute(1, 2, 3, &record);
  callback.OnExtendedAttribute(1, 2, 3, nullptr);

  call::ExtendedAttribute withRecord{1, 2, 3, {}, 513};
  withRecord.bytes[0] = 0xAB;
  call::ExtendedAttribute withoutRecord{1, 2, 3};
  // A null record must stay distinct from a record full of zeros, so its absence is held in a
  // flag.
  withoutRecord.hasRecord = false;
  EXPECT_EQ(recorder.Calls(),
            (std::vector<CallbackCall>{
                call::OnHost{90, 1, 2, 0},
                call::ProtocolStack{12},
                call::LocalizedAttribute{1, 65, 7},
                call::LocalizedAttributeWithParams{33, 70, {"ab", "", "cde"}, 3},
                call::LocalizedAttributeWithParams{33, 70, {"abcde", "xyz"}, 3, false},
                call::StringAttribute{34, std::string("a\0b", 3), 4},
                withRecord,
                withoutRecord,
            }));

  recorder.Clear();
  EXPECT_TRUE(recorder.Calls().empty());
}

TEST(RecordingCallbackTest, AMissingMaskDiffersFromEveryMask) {
  EXPECT_NE(CallbackCall(call::LocalizedAttribute{1, 65}),
            CallbackCall(call::LocalizedAttribute{1, 65, 7}));
  EXPECT_NE(CallbackCall(call::LocalizedAttribute{1, 65, 7}),
            CallbackCall(call::LocalizedAttribute{1, 65, 3}));
}

TEST(RecordingCallbackTest, PrintsCallsReadably) {
  struct Case {
    CallbackCall call;
    std::string text;
  };
  const std::vector<Case> cases = {
      {call::OnHost{90, 1, 2, 0}, "OnHost(confidence 90, key 1, role 2, router 0)"},
      {call::LocalizedAttribute{1, 65}, "OnLocalizedAttribute(key 1, value 65)"},
      {call::StringAttribute{34, "q\"\\\x01", 7},
       "OnStringAttribute(key 34, text \"q\\\"\\\\\\x01\", mask 7)"},
      {call::LocalizedAttributeWithParams{33, 70, {"a", "b"}, 3, false},
       "OnLocalizedAttributeWithParams(key 33, value 70, params [\"a\", \"b\"], mask 3, not back "
       "to back)"},
      {call::ProtocolStack{12}, "OnProtocolStack(id 12)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::PrintToString(c.call), c.text);
  }
}

}  // namespace
}  // namespace asset_discovery::test
