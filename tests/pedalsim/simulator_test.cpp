// The simulator's own faults that would mislead the rooms testing against it: the
// storage-mode view a drive finder walks, the control socket, and requests whose
// reports arrive interleaved.

#include "pedalsim/simulator.hpp"
#include "pedalsim/pedal_model.hpp"
#include "pedalsim/sim_framing.hpp"
#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace vesparo::pedalsim {
namespace {

namespace fs = std::filesystem;

// Reads the whole file, trailing newline included, which is why the expected values below end in
// "\n".
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// TearDown destroys the simulator before it deletes the temporary folder the simulator was started
// in.
class SimulatorFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::make_temporary_folder("vesparo-pedalsim");
    // An empty path means no folder was made, and the fatal assertion ends SetUp before start
    // runs.
    ASSERT_FALSE(folder_.empty());
    auto started = Simulator::start(folder_);
    ASSERT_TRUE(started) << started.error();
    pedal = std::move(started).value();
  }
  void TearDown() override {
    pedal.reset();
    // Removal errors are ignored, so a leftover folder cannot fail a test that otherwise passed.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // One control line through the real socket.
  std::string control_line(const std::string& line) {
    // Every call opens its own connection, sends one newline-terminated line and reads one reply
    // line.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, pedal->control_socket().c_str());
    // A failed connect gives an empty reply, and the caller's comparison then fails.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return "";
    const std::string sent = line + "\n";
    ::send(fd, sent.data(), sent.size(), 0);
    // The reply is read one byte at a time up to the newline, which is dropped; a closed or failed
    // socket ends the reply early.
    std::string reply;
    char c;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
    ::close(fd);
    return reply;
  }

  std::unique_ptr<Simulator> pedal;

 private:
  fs::path folder_;
};

// What the pedal's disk looks like from sys/block: its USB device two levels
// above the SCSI host, as in the kernel's tree.
fs::path usb_device_of(const fs::path& block_link) {
  // Resolves the link to its real place in the simulated tree, then walks up to the first
  // directory holding idVendor. The loop stops at the root, where a path is its own parent, and
  // returns an empty path if no such directory is found.
  fs::path disk = fs::canonical(block_link);
  for (fs::path at = disk; at.has_parent_path() && at != at.parent_path(); at = at.parent_path())
    if (fs::exists(at / "idVendor")) return at;
  return {};
}

TEST_F(SimulatorFolder, ShowsThePedalDriveOnlyInStorageMode) {
  const fs::path dir = pedal->dir();
  EXPECT_TRUE(fs::exists(dir / "hid.sock"));
  EXPECT_FALSE(fs::exists(dir / "sys/block/sdb"));
  // The spaces around the device number make it match only as a whole field of a mountinfo line.
  EXPECT_EQ(read_text(dir / "mountinfo").find(" 8:17 "), std::string::npos);
  // The other USB disk's nearest USB device is not the pedal.
  EXPECT_EQ(read_text(usb_device_of(dir / "sys/block/sdc") / "idVendor"), "0781\n");

  // Storage mode removes the HID socket and adds the disk, its partition, the device-number link
  // and a mount line.
  EXPECT_EQ(control_line("storage"), "ok");
  EXPECT_FALSE(fs::exists(dir / "hid.sock"));
  const fs::path device = usb_device_of(dir / "sys/block/sdb");
  EXPECT_EQ(read_text(device / "idVendor"), "0483\n");
  EXPECT_EQ(read_text(device / "idProduct"), "572a\n");
  EXPECT_EQ(read_text(dir / "sys/block/sdb/sdb1/dev"), "8:17\n");
  EXPECT_EQ(fs::canonical(dir / "sys/dev/block/8:17"), fs::canonical(dir / "sys/block/sdb/sdb1"));
  // The mount line must give device 8:17, root "/" and the simulator's drive folder as the mount
  // point.
  EXPECT_NE(read_text(dir / "mountinfo").find(" 8:17 / " + (dir / "drive").string() + " "),
            std::string::npos);
  for (const char* folder :
       {"SAMPLE/SAMPLE1", "SAMPLE/SAMPLE10", "TABLE/TABLE1", "TABLE/TABLE10", "Firmware"})
    EXPECT_TRUE(fs::is_directory(dir / "drive" / folder)) << folder;
  // This file must still be there after the eject below.
  std::ofstream(dir / "drive/Firmware/update.bin") << "image";

  EXPECT_EQ(control_line("eject"), "ok");
  EXPECT_TRUE(fs::exists(dir / "hid.sock"));
  EXPECT_FALSE(fs::exists(dir / "sys/block/sdb"));
  EXPECT_FALSE(fs::exists(dir / "sys/dev/block/8:17"));
  EXPECT_EQ(read_text(dir / "mountinfo").find(" 8:17 "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "drive/Firmware/update.bin"));
  // A second eject is refused, because the pedal is already back in HID mode.
  EXPECT_EQ(control_line("eject"), "error: not in storage mode");
}

TEST_F(SimulatorFolder, AnswersControlLines) {
  EXPECT_EQ(control_line("mode"), "ok hid");
  EXPECT_EQ(control_line("status PRESET_READ 3"), "ok");
  EXPECT_EQ(control_line("status 0x11"), "error: usage: status TYPE N");
  EXPECT_EQ(control_line("knob 300 1"), "error: no parameter 300");
  EXPECT_EQ(control_line("malformed nonsense"), "error: unknown malformed kind: nonsense");
  EXPECT_EQ(control_line("fly"), "error: unknown command: fly");
  EXPECT_EQ(control_line("connections"), "ok 0");
  EXPECT_EQ(control_line("requests EDIT_BUFFER_WRITE"), "ok 0");
  EXPECT_EQ(control_line("requests WRITE"), "error: usage: requests [TYPE]");
}

// Tests read what reached the pedal from these answers, so they must show its memory as it is.
TEST_F(SimulatorFolder, AnswersWhatThePedalHolds) {
  // The lambda edits the pedal's state through a reference before the reads below.
  pedal->change_state([](PedalState& state) {
    state.edit_buffer.fill(0);
    state.edit_buffer[0] = 0xAB;
    state.edit_buffer[255] = 0x01;
    state.globals[1] = 7;
    state.current_bank = 2;
    state.slots[5].image.fill(0x10);
  });
  const std::string buffer = control_line("edit-buffer");
  // The reply is "ok " plus two hex digits per byte, so 256 bytes give 3 + 512 characters; the
  // byte 0xAB shows as lower-case "ab".
  ASSERT_EQ(buffer.size(), 3u + 512u);
  EXPECT_EQ(buffer.substr(0, 7), "ok ab00");
  EXPECT_EQ(buffer.substr(buffer.size() - 4), "0001");
  std::string slot_five = "ok ";
  for (std::size_t i = 0; i < IMAGE_SIZE; ++i) slot_five += "10";
  EXPECT_EQ(control_line("slot 5"), slot_five);
  EXPECT_EQ(control_line("slot 127"), "ok empty");
  // The reply starts with the current bank, which is 2 as set above.
  EXPECT_EQ(control_line("banks"), "ok 2 0 1 2 3 4 5 6 7 8");
  EXPECT_EQ(control_line("param 0"), "ok 171");
  // IDs may be given in hex: 0x101 is 257 and reads globals[1], and 257 is the highest ID allowed.
  EXPECT_EQ(control_line("param 0x101"), "ok 7");
  EXPECT_EQ(control_line("knob 17 99"), "ok");
  // A knob turn made through the socket is what a later param read returns.
  EXPECT_EQ(control_line("param 17"), "ok 99");

  EXPECT_EQ(control_line("slot 128"), "error: usage: slot N (0-127)");
  EXPECT_EQ(control_line("param 258"), "error: usage: param ID (0-257)");
  EXPECT_EQ(control_line("edit-buffer 1"), "error: usage: edit-buffer");
}

// A stored sound holds values its controls can take: list bytes inside their lists.
TEST(FactorySounds, HoldValuesTheirControlsCanTake) {
  struct Limit {
    std::size_t id;
    std::uint8_t min, max;
  };
  // osc A wave and play mode, osc B wave, filter / distortion / modulation / delay / reverb
  // types, LFO waves, tracker octave, PB range, scope mode
  const Limit limits[] = {{2, 0, 99}, {7, 0, 9},    {9, 0, 19},  {16, 0, 10}, {20, 0, 2},
                          {24, 0, 2}, {28, 0, 2},   {32, 0, 4},  {38, 0, 6},  {40, 0, 6},
                          {86, 0, 4}, {138, 1, 12}, {222, 0, 11}};
  const auto state = factory_state();
  std::set<std::uint8_t> filter_types;
  for (std::size_t slot = 0; slot < 120; ++slot) {
    const auto& image = state.slots[slot].image;
    for (const auto& limit : limits) {
      EXPECT_GE(image[limit.id], limit.min) << "slot " << slot << " byte " << limit.id;
      EXPECT_LE(image[limit.id], limit.max) << "slot " << slot << " byte " << limit.id;
    }
    // Beyond the listed limits, each of the first 180 bytes must fit in seven bits.
    for (std::size_t id = 0; id < 180; ++id)
      EXPECT_LE(image[id], 127) << "slot " << slot << " byte " << id;
    filter_types.insert(image[16]);
  }
  EXPECT_GT(filter_types.size(), 1u) << "every stored sound has the same filter";
  // A fresh pedal's edit buffer starts as a copy of slot 0's sound.
  EXPECT_EQ(state.edit_buffer, state.slots[0].image);
}

// Two requests made at the same time can alternate report by report on the wire.
TEST(RequestAssembler, SeparatesInterleavedRequestsByTypeAndSeq) {
  // Payloads are padded to whole 58-byte chunks: 150 bytes take three reports (174 bytes) and 100
  // take two (116).
  std::vector<std::uint8_t> first(150, 0xAA), second(100, 0xBB);
  const auto a = split_message(Message{request::PRESET_WRITE, 1, first});
  const auto b = split_message(Message{request::EDIT_BUFFER_WRITE, 2, second});
  RequestAssembler assembler;
  std::vector<Message> done;
  // Reports go in as a0, b0, a1, b1, a2, so the two requests interleave.
  for (std::size_t i = 0; i < 3; ++i) {
    if (auto m = assembler.feed(a[i])) done.push_back(*m);
    if (i < b.size())
      if (auto m = assembler.feed(b[i])) done.push_back(*m);
  }
  ASSERT_EQ(done.size(), 2u);
  // The second request finishes first, because its last report arrives at i = 1.
  EXPECT_EQ(done[0].type, request::EDIT_BUFFER_WRITE);
  EXPECT_EQ(done[0].payload.size(), 116u);
  EXPECT_EQ(done[1].type, request::PRESET_WRITE);
  EXPECT_EQ(done[1].payload.size(), 174u);
  // Byte 149 is the last real byte; everything from 150 on is zero padding.
  EXPECT_EQ(done[1].payload[149], 0xAA);
  EXPECT_EQ(done[1].payload[150], 0x00);
}

}  // namespace
}  // namespace vesparo::pedalsim
