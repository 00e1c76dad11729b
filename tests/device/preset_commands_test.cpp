// Preset, edit-buffer and bank commands against the simulated pedal.

#include "lib/device/preset_commands.hpp"
#include "connected_pedal.hpp"

#include <functional>

namespace vesparo {
namespace {

using testing::ConnectedPedal;
using testing::padded;
using Bytes = std::vector<std::uint8_t>;

// The all-zero image's CRC is 0x41E8, the value the hand-made payloads below end with.
Bytes zero_image() {
  return Bytes(256, 0);
}
// Byte i holds i, so each of the 256 values appears once and a shifted or reordered image cannot
// pass.
Bytes counting_image() {
  Bytes image(256);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
  return image;
}

// Joins the parts in the order given.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using PresetCommands = ConnectedPedal;

// Hand-made bytes: the zero image's CRC is 0x41E8, sent low byte first.
TEST_F(PresetCommands, SendTheRequestBytesThePedalExpects) {
  // Same shape as the device command cases: the command, then the one request it must produce.
  struct Case {
    const char* what;
    std::function<bool(LinkState&)> call;
    std::uint8_t type;
    Bytes payload;
    std::size_t reports;
  };
  // A preset write is the slot, 256 image bytes and the CRC low byte first: 259 bytes over five
  // reports of at most 58. The edit-buffer write has no slot byte, so it is 258 bytes, also five
  // reports.
  const std::vector<Case> cases = {
      {"meta read", [](LinkState& s) { return preset_meta_read(s, 5).ok(); }, 0x10, {5}, 1},
      {"preset read", [](LinkState& s) { return preset_read(s, 127).ok(); }, 0x11, {127}, 1},
      {"preset write", [](LinkState& s) { return preset_write(s, 3, zero_image()).ok(); }, 0x12,
       concat({{3}, zero_image(), {0xE8, 0x41}}), 5},
      {"recall on R", [](LinkState& s) { return preset_recall(s, 9, 2).ok(); }, 0x13, {9, 2}, 1},
      {"edit buffer read", [](LinkState& s) { return edit_buffer_read(s).ok(); }, 0x14, {}, 1},
      {"edit buffer write", [](LinkState& s) { return edit_buffer_write(s, zero_image()).ok(); },
       0x15, concat({zero_image(), {0xE8, 0x41}}), 5},
      {"bank read", [](LinkState& s) { return bank_assign_read(s).ok(); }, 0x16, {}, 1},
      {"bank write keeps bank 255",
       [](LinkState& s) {
         // Bank 255 goes out unchanged, followed by the nine assigns.
         return bank_assign_write(s, 255, {1, 2, 3, 4, 5, 6, 7, 8, 9}).ok();
       },
       0x17,
       {255, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       1},
  };
  // Each call must produce exactly the request the case lists, checked as in the device command
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.call(state));
    const auto request = only_request();
    EXPECT_EQ(request.type, c.type);
    EXPECT_EQ(request.payload, padded(c.payload));
    EXPECT_EQ(request.reports.size(), c.reports);
  }
}

TEST_F(PresetCommands, ReadWhatThePedalHolds) {
  // A snapshot of the simulator taken before any command, used to check what the reads return.
  const auto pedal_state = pedal->state();

  auto read = preset_read(state, 3);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->slot, 3);
  EXPECT_EQ(read->vps, Bytes(pedal_state.slots[3].image.begin(), pedal_state.slots[3].image.end()));

  auto meta = preset_meta_read(state, 3);
  ASSERT_TRUE(meta) << meta.error();
  EXPECT_EQ(meta->slot, 3);
  EXPECT_TRUE(meta->exists);
  EXPECT_EQ(meta->name, "Preset 003");
  // The color is the image's bytes 220 and 221 read high byte first, unlike the CRC, which is low
  // byte first.
  EXPECT_EQ(meta->color, pedal_state.slots[3].image[220] << 8 | pedal_state.slots[3].image[221]);

  // The simulator's slot 125 holds no preset, so it reads as not existing with an empty name.
  auto empty = preset_meta_read(state, 125);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_FALSE(empty->exists);
  EXPECT_EQ(empty->name, "");

  auto buffer = edit_buffer_read(state);
  ASSERT_TRUE(buffer) << buffer.error();
  EXPECT_EQ(*buffer, Bytes(pedal_state.edit_buffer.begin(), pedal_state.edit_buffer.end()));

  auto bank = bank_assign_read(state);
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->current_bank, pedal_state.current_bank);
  EXPECT_EQ(bank->assigns, Bytes(pedal_state.assigns.begin(), pedal_state.assigns.end()));
}

TEST_F(PresetCommands, WritesReachThePedal) {
  ASSERT_TRUE(preset_write(state, 126, counting_image()));
  ASSERT_TRUE(edit_buffer_write(state, counting_image()));
  ASSERT_TRUE(bank_assign_write(state, 2, {9, 8, 7, 6, 5, 4, 3, 2, 1}));
  const auto after = pedal->state();
  // The write also marks the slot as existing, not only its bytes.
  EXPECT_TRUE(after.slots[126].exists);
  EXPECT_EQ(Bytes(after.slots[126].image.begin(), after.slots[126].image.end()), counting_image());
  EXPECT_EQ(Bytes(after.edit_buffer.begin(), after.edit_buffer.end()), counting_image());
  EXPECT_EQ(after.current_bank, 2);
  EXPECT_EQ(after.assigns[0], 9);

  // Recall on footswitch 1 makes slot 126 the engaged slot, and reading it back returns the
  // written image unchanged.
  ASSERT_TRUE(preset_recall(state, 126, 1));
  EXPECT_EQ(pedal->state().engaged_slot, 126);
  auto read_back = preset_read(state, 126);
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(read_back->vps, counting_image());
}

// Hand-made replies, so the offsets are pinned apart from the simulator's model.
TEST_F(PresetCommands, DecodeHandMadeReplies) {
  // Meta reply: status 0, slot 7, exists 1, then the 40-byte name field at offsets 3..42, padded
  // to 43, then the color high byte first; 0xF8, 0x00 gives 0xF800 = 63488.
  Bytes meta_reply = {0, 7, 1, 'A', 'B', 0x00, 0x20, 0x00};
  meta_reply.resize(43, 0);
  meta_reply.insert(meta_reply.end(), {0xF8, 0x00});
  reply_with(0x10, meta_reply);
  auto meta = preset_meta_read(state, 3);
  ASSERT_TRUE(meta) << meta.error();
  // The meta read reports the slot named in the reply, 7, although it asked for 3; only the preset
  // read checks this below.
  EXPECT_EQ(meta->slot, 7);
  EXPECT_TRUE(meta->exists);
  EXPECT_EQ(meta->name, "AB");
  EXPECT_EQ(meta->color, 63488);

  // Preset read reply: status 0, slot 3, the image, then its CRC 0x41E8 low byte first.
  reply_with(0x11, concat({{0, 3}, zero_image(), {0xE8, 0x41}}));
  auto read = preset_read(state, 3);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->slot, 3);
  EXPECT_EQ(read->vps, zero_image());
  // Another slot's record is no answer to this read, however sound it is.
  reply_with(0x11, concat({{0, 9}, zero_image(), {0xE8, 0x41}}));
  EXPECT_EQ(preset_read(state, 3).error(), "PRESET_READ response for slot 9, asked for 3");

  // Bank reply: status, current bank, then the nine assigns.
  reply_with(0x16, {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  auto bank = bank_assign_read(state);
  ASSERT_TRUE(bank) << bank.error();
  EXPECT_EQ(bank->current_bank, 1);
  EXPECT_EQ(bank->assigns, (Bytes{10, 11, 12, 13, 14, 15, 16, 17, 18}));
}

TEST_F(PresetCommands, RefuseABadCrcOrAShortReply) {
  // The CRC bytes 0x34, 0x12 read low byte first give 0x1234, which differs from 0x41E8 computed
  // over the zero image.
  reply_with(0x11, concat({{0, 3}, zero_image(), {0x34, 0x12}}));
  EXPECT_EQ(preset_read(state, 3).error(), "vps CRC mismatch: device 0x1234, computed 0x41E8");
  // The edit-buffer reply has no slot byte: status, image and CRC.
  reply_with(0x14, concat({{0}, zero_image(), {0x34, 0x12}}));
  EXPECT_EQ(edit_buffer_read(state).error(), "vps CRC mismatch: device 0x1234, computed 0x41E8");

  // One 58-byte report is far short of 260: status, slot, 256 image bytes and two CRC bytes. Four
  // reports give 232.
  pedal->set_fault(0x11, {pedalsim::ReplyFault::Kind::short_reply, 1, {}});
  EXPECT_EQ(preset_read(state, 3).error(), "PRESET_READ response too short: 58 < 260");
  pedal->set_fault(0x11, {pedalsim::ReplyFault::Kind::short_reply, 4, {}});
  EXPECT_EQ(preset_read(state, 3).error(), "PRESET_READ response too short: 232 < 260");
  pedal->set_fault(0x14, {pedalsim::ReplyFault::Kind::short_reply, 4, {}});
  // The edit-buffer reply needs 259 bytes, one fewer than the preset reply, because it has no slot
  // byte.
  EXPECT_EQ(edit_buffer_read(state).error(), "EDIT_BUFFER_READ response too short: 232 < 259");
  pedal->set_fault(0x14, {pedalsim::ReplyFault::Kind::bad_crc, 0, {}});
  // Only the prefix is checked, since the wrong CRC value the simulator sends is not pinned here.
  EXPECT_TRUE(edit_buffer_read(state).error().starts_with("vps CRC mismatch: device 0x"));
}

TEST_F(PresetCommands, RefuseBadArgumentsBeforeSendingAnything) {
  // Images of 255, 257 and 0 bytes, footswitch 3 and eight assigns are each refused before
  // anything is sent.
  EXPECT_EQ(preset_write(state, 0, Bytes(255)).error(), "vps must be exactly 256 bytes, got 255");
  EXPECT_EQ(preset_write(state, 0, Bytes(257)).error(), "vps must be exactly 256 bytes, got 257");
  EXPECT_EQ(edit_buffer_write(state, Bytes(0)).error(), "vps must be exactly 256 bytes, got 0");
  EXPECT_EQ(preset_recall(state, 0, 3).error(), "footswitch must be 0=L / 1=C / 2=R, got 3");
  EXPECT_EQ(bank_assign_write(state, 0, Bytes(8)).error(), "assigns must be 9 slots, got 8");
  EXPECT_TRUE(pedal->requests().empty());

  // The same texts without a connection: arguments come before the link.
  LinkState unconnected;
  // Without a link the same texts appear, not "not connected", because arguments are checked
  // before the link.
  EXPECT_EQ(preset_write(unconnected, 0, Bytes(255)).error(),
            "vps must be exactly 256 bytes, got 255");
  EXPECT_EQ(preset_recall(unconnected, 0, 3).error(), "footswitch must be 0=L / 1=C / 2=R, got 3");
  EXPECT_EQ(bank_assign_write(unconnected, 0, Bytes(10)).error(),
            "assigns must be 9 slots, got 10");
}

// The simulator's slot commands give the picker's tests their awkward slots.
TEST_F(PresetCommands, TheSimulatedSlotsTakeAnyNameBytesAndCanBeEmptied) {
  // The name comes back as the exact bytes written, with no escaping, which is the picker's
  // awkward case.
  EXPECT_EQ(pedal->control("slot-name 3 3c623e"), "ok");
  // 80 hex digits are 40 bytes of 0xFF, a full field of invalid bytes; the decoded name is not
  // empty but holds no raw 0xFF.
  EXPECT_EQ(pedal->control("slot-name 7 " + std::string(80, 'f')), "ok");
  EXPECT_EQ(pedal->control("slot-erase 9"), "ok");
  auto markup = preset_meta_read(state, 3);
  ASSERT_TRUE(markup.ok()) << markup.error();
  EXPECT_TRUE(markup->exists);
  EXPECT_EQ(markup->name, "<b>");
  auto invalid = preset_meta_read(state, 7);
  ASSERT_TRUE(invalid.ok()) << invalid.error();
  EXPECT_FALSE(invalid->name.empty());
  EXPECT_EQ(invalid->name.find('\xFF'), std::string::npos);
  auto emptied = preset_meta_read(state, 9);
  ASSERT_TRUE(emptied.ok()) << emptied.error();
  EXPECT_FALSE(emptied->exists);

  // 82 hex digits would be 41 bytes, one more than the field holds, and slot 128 is past the 0-127
  // range.
  EXPECT_EQ(pedal->control("slot-name 7 " + std::string(82, 'f')),
            "error: usage: slot-name N HEX (0-127, at most 40 bytes)");
  EXPECT_EQ(pedal->control("slot-erase 128"), "error: usage: slot-erase N (0-127)");
}

}  // namespace
}  // namespace vesparo
