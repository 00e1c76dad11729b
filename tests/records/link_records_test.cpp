/*
 * Checks the JSON form of the link records: each is converted to nlohmann ordered_json and dumped
 * compactly, so the expected strings fix member names, member order, and how optionals, signed
 * numbers, texts and lists are written.
 */
#include "lib/records/link_records.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesparo {
namespace {

// ordered_json keeps keys in the order the record's conversion inserts them, and dump() with no
// indent leaves out all spaces.
template <typename T>
std::string compact(const T& value) {
  return nlohmann::ordered_json(value).dump();
}

TEST(LinkRecords, WriteMembersInOrderAsCompactJson) {
  // Hex inputs come out in decimal: 0x572B is written as 22315.
  EXPECT_EQ(compact(DeviceInfo{1, 2, 3, 4, 5, 0x572B, 6, 7}),
            R"({"protocol_version":1,"fw_major":2,"fw_minor":3,"fw_patch":4,"build_flags":5,)"
            R"("product_id":22315,"capture_anomalies":6,"axi_canary_trips":7})");
  EXPECT_EQ(compact(DeviceStatus{12, 1}), R"({"slot":12,"state":1})");
  EXPECT_EQ(compact(EchoResult{116, 2, true}), R"({"sent_len":116,"chunk_cnt":2,"matched":true})");
  EXPECT_EQ(compact(PresetChange{127, 2}), R"({"slot":127,"cause":2})");
  EXPECT_EQ(compact(ParamValue{65535, 255}), R"({"id":65535,"value":255})");
  EXPECT_EQ(compact(DriveMount{"/dev/sdb1", "/media/u/VESPARO"}),
            R"({"bsd":"/dev/sdb1","mount":"/media/u/VESPARO"})");
  EXPECT_EQ(compact(BankAssign{3, {0, 1, 2, 3, 4, 5, 6, 7, 255}}),
            R"({"current_bank":3,"assigns":[0,1,2,3,4,5,6,7,255]})");
}

TEST(LinkRecords, AbsentDeviceTextsAreNullNotEmpty) {
  // Both std::nullopt members come out as JSON null, and their keys stay in place.
  HidDeviceEntry entry{0x0483, 0x572B, std::nullopt, "Maker", std::nullopt, "/dev/hidraw3"};
  EXPECT_EQ(compact(entry),
            R"({"vendor_id":1155,"product_id":22315,"product":null,"manufacturer":"Maker",)"
            R"("serial_number":null,"path":"/dev/hidraw3"})");
}

TEST(LinkRecords, SignedValuesKeepTheirSignAndColoursStayPositive) {
  // 0xFFFF stays 65535 here and 0x8000 below stays 32768, while the negative samples and telemetry
  // values keep their minus sign.
  VizFrame frame{1, 2, 0xFFFF, 3, 4, {-128, 127, 0, -1}};
  EXPECT_EQ(compact(frame), R"({"viz_type":1,"engage_level":2,"color":65535,"rms":3,"state":4,)"
                            R"("samples":[-128,127,0,-1]})");
  EXPECT_EQ(compact(TelemetryFrame{-128, -1, 200, -5, 255, 0}),
            R"({"lfo1":-128,"lfo2":-1,"adsr":200,"env":-5,"lfo1_phase":255,"lfo2_phase":0})");
  EXPECT_EQ(compact(PresetMeta{5, true, "", 0x8000}),
            R"({"slot":5,"exists":true,"name":"","color":32768})");
}

TEST(LinkRecords, TextsAreEscapedButNonAsciiStaysUtf8) {
  PresetMeta meta{0, true, "Say \"hi\"\\\n\x01 – ✓", 0};
  EXPECT_EQ(compact(meta),
            R"({"slot":0,"exists":true,"name":"Say \"hi\"\\\n\u0001 – ✓","color":0})");
}

TEST(LinkRecords, ListsKeepOrderAndEmptyListsAreEmptyArrays) {
  EXPECT_EQ(compact(std::vector<ParamValue>{}), "[]");
  // This list is not in id order and is written as given, so nothing sorts it.
  EXPECT_EQ(compact(std::vector<ParamValue>{{2, 1}, {1, 2}}),
            R"([{"id":2,"value":1},{"id":1,"value":2}])");
  EXPECT_EQ(compact(PresetRead{1, {}}), R"({"slot":1,"vps":[]})");
}

}  // namespace
}  // namespace vesparo
