/*
 * Tests three things: turning an EnumeratedDevice into its JSON device entry, listing devices
 * through list_hid_devices on fake and real transports, and decoding a count-prefixed parameter
 * list with parse_param_list. Entries are compared as dumped ordered_json, so the order of the
 * fields is part of what is checked.
 */
#include "lib/link/device_list.hpp"
#include "fake_transport.hpp"
#include "lib/link/hidapi_transport.hpp"
#include "lib/link/pedal_messages.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

// ordered_json keeps the entry's field order, so each expected string fixes both the names and
// their order.
std::string entry_json(const EnumeratedDevice& device) {
  return nlohmann::ordered_json(to_hid_device_entry(device)).dump();
}

// U+1F3B8 needs a surrogate pair in UTF-16, so the whole product becomes null, while "Café" needs
// one unit per character and is kept. The path is a byte string, and its ill-formed UTF-8 is
// replaced rather than dropped.
TEST(ToHidDeviceEntry, KeepsTextsOnlyWhenUtf16WouldNeedNoSurrogate) {
  struct Case {
    const char* name;
    EnumeratedDevice device;
    std::string json;
  };
  // Ids are written in decimal, so 0x0483 is 1155 and 0x572B is 22315. A missing serial becomes
  // null, while an empty product stays "".
  const Case cases[] = {
      {"all strings",
       {0x0483, 0x572B, L"VESPARO", L"Tornwick", L"A1", "/dev/hidraw3"},
       R"~({"vendor_id":1155,"product_id":22315,"product":"VESPARO","manufacturer":"Tornwick","serial_number":"A1","path":"/dev/hidraw3"})~"},
      {"no serial, empty product",
       {1, 2, L"", L"Maker", std::nullopt, "p"},
       R"~({"vendor_id":1,"product_id":2,"product":"","manufacturer":"Maker","serial_number":null,"path":"p"})~"},
      {"a character beyond U+FFFF makes the string none",
       {1, 2, L"Pedal \U0001F3B8", L"Caf\u00E9", std::nullopt, "p"},
       R"~({"vendor_id":1,"product_id":2,"product":null,"manufacturer":"Café","serial_number":null,"path":"p"})~"},
      {"ill-formed path bytes become U+FFFD",
       {1, 2, std::nullopt, std::nullopt, std::nullopt, std::string("/dev/\xFF\xC3(x\xE2\x82", 11)},
       R"~({"vendor_id":1,"product_id":2,"product":null,"manufacturer":null,"serial_number":null,"path":"/dev/��(x�"})~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_json(c.device), c.json);
  }
}

TEST(ListHidDevices, ListsEveryDeviceInOrderOrFailsOnlyWhenTheLibraryCannotStart) {
  testing::FakeTransport empty;
  auto none = list_hid_devices(empty);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  testing::FakeTransport bus;
  bus.attach(0x046D, 0xC52B, "/dev/hidraw0");
  bus.attach(0x0483, 0x572B, "/dev/hidraw1");
  auto listed = list_hid_devices(bus);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].path, "/dev/hidraw0");
  EXPECT_EQ((*listed)[1].product_id, 0x572B);
  // Each call creates a fresh context and enumerates again, so the count goes from 1 to 2 after
  // the second listing.
  EXPECT_EQ(bus.contexts_created(), 1);
  ASSERT_TRUE(list_hid_devices(bus).ok());
  EXPECT_EQ(bus.contexts_created(), 2);  // enumerated afresh

  testing::FakeTransport broken;
  broken.fail_init();
  EXPECT_EQ(list_hid_devices(broken).error(), "Failed to initialize hidapi");
}

// The real library: whatever this machine has attached, a context can be made and a device
// that is not there fails with the library's own text.
TEST(HidapiTransport, MakesContextsAndReportsAFailedOpenInTheLibrarysWords) {
  // Runs against the machine's real hidapi. Only the "hidapi error: " prefix is checked, because
  // the rest of the text is the library's own.
  HidapiTransport usb;
  ASSERT_TRUE(list_hid_devices(usb).ok());
  auto context = usb.create_context();
  ASSERT_TRUE(context.ok()) << context.error();
  auto device = (*context)->open_path("/nonexistent/hidraw99");
  ASSERT_FALSE(device.ok());
  EXPECT_TRUE(device.error().starts_with("hidapi error: ")) << device.error();
}

TEST(ParseParamList, DecodesWholeEntriesOrNothing) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* json;  // nullptr: none
  };
  // A list is a count byte followed by three-byte entries: a little-endian id and then a one-byte
  // value, so 0x00,0x01,0x2A is id 256 with value 42. An empty buffer has no count and yields
  // none. Bytes after the counted entries are ignored. A count of 2 with only one full entry
  // yields none. Repeated ids are kept.
  const Case cases[] = {
      {{}, nullptr},
      {{0}, "[]"},
      {{0, 9, 9, 9}, "[]"},
      {{1, 0x00, 0x01, 0x2A}, R"~([{"id":256,"value":42}])~"},
      {{2, 0x00, 0x01, 0x2A, 0x01, 0x01}, nullptr},
      {{2, 0x05, 0x00, 1, 0x05, 0x00, 2, 0xEE}, R"~([{"id":5,"value":1},{"id":5,"value":2}])~"},
  };
  for (const auto& c : cases) {
    auto values = parse_param_list(c.bytes);
    if (!c.json) {
      EXPECT_FALSE(values.has_value());
    } else {
      ASSERT_TRUE(values.has_value());
      EXPECT_EQ(nlohmann::ordered_json(*values).dump(), c.json);
    }
  }
}

}  // namespace
}  // namespace vesparo
