// The drive's records as the page reads them.

#include "lib/drive/drive_records.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps insertion order, so each dump shows the record's field order exactly; an
// empty optional becomes null and an empty vector [].
TEST(DriveRecords, MembersInOrderAndAbsentValuesAsNull) {
  EXPECT_EQ(Json(StorageSlot{"sample", 3, std::nullopt, {}}).dump(),
            R"({"kind":"sample","slot":3,"wav":null,"extra_files":[]})");
  EXPECT_EQ(Json(DropResult{"a \"b\".wav", "table", false, std::nullopt, "x"}).dump(),
            R"({"file_name":"a \"b\".wav","kind":"table","ok":false,"saved":null,"note":"x"})");
  EXPECT_EQ(Json(ProgressEvent{"verify", 65536, 65537}).dump(),
            R"({"phase":"verify","done":65536,"total":65537})");
  EXPECT_EQ(Json(FirmwareFile{"fw.bin", "/d/fw.bin", 9, true, "ok ✓"}).dump(),
            R"({"file_name":"fw.bin","path":"/d/fw.bin","size":9,"valid":true,"detail":"ok ✓"})");
}

// 77.78f widened to double would print 77.77999877929688; the float's shortest form is expected
// instead. Infinity and NaN have no JSON number and become null.
TEST(DriveRecords, PitchIsTheFloatsShortestDecimal) {
  auto f0_text = [](std::optional<float> f0) {
    LocalWavEntry entry;
    entry.f0 = f0;
    return Json(entry)["f0"].dump();
  };
  EXPECT_EQ(f0_text(440.0f), "440.0");
  EXPECT_EQ(f0_text(77.78f), "77.78");
  EXPECT_EQ(f0_text(std::nullopt), "null");
  EXPECT_EQ(f0_text(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(f0_text(std::numeric_limits<float>::quiet_NaN()), "null");
  const std::string keys = Json(LocalWavEntry{}).dump();
  // A default entry's first members are file_name, path and size, in that order.
  EXPECT_EQ(keys.substr(0, 32), R"({"file_name":"","path":"","size")");
}

}  // namespace
}  // namespace vesparo
