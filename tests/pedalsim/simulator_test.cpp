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
#include <sstream>

namespace vesparo::pedalsim {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SimulatorFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::make_temporary_folder("vesparo-pedalsim");
    ASSERT_FALSE(folder_.empty());
    auto started = Simulator::start(folder_);
    ASSERT_TRUE(started) << started.error();
    pedal = std::move(started).value();
  }
  void TearDown() override {
    pedal.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // One control line through the real socket.
  std::string control_line(const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, pedal->control_socket().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return "";
    const std::string sent = line + "\n";
    ::send(fd, sent.data(), sent.size(), 0);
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
  fs::path disk = fs::canonical(block_link);
  for (fs::path at = disk; at.has_parent_path() && at != at.parent_path(); at = at.parent_path())
    if (fs::exists(at / "idVendor")) return at;
  return {};
}

TEST_F(SimulatorFolder, ShowsThePedalDriveOnlyInStorageMode) {
  const fs::path dir = pedal->dir();
  EXPECT_TRUE(fs::exists(dir / "hid.sock"));
  EXPECT_FALSE(fs::exists(dir / "sys/block/sdb"));
  EXPECT_EQ(read_text(dir / "mountinfo").find(" 8:17 "), std::string::npos);
  // The other USB disk's nearest USB device is not the pedal.
  EXPECT_EQ(read_text(usb_device_of(dir / "sys/block/sdc") / "idVendor"), "0781\n");

  EXPECT_EQ(control_line("storage"), "ok");
  EXPECT_FALSE(fs::exists(dir / "hid.sock"));
  const fs::path device = usb_device_of(dir / "sys/block/sdb");
  EXPECT_EQ(read_text(device / "idVendor"), "0483\n");
  EXPECT_EQ(read_text(device / "idProduct"), "572a\n");
  EXPECT_EQ(read_text(dir / "sys/block/sdb/sdb1/dev"), "8:17\n");
  EXPECT_EQ(fs::canonical(dir / "sys/dev/block/8:17"), fs::canonical(dir / "sys/block/sdb/sdb1"));
  EXPECT_NE(read_text(dir / "mountinfo").find(" 8:17 / " + (dir / "drive").string() + " "),
            std::string::npos);
  for (const char* folder :
       {"SAMPLE/SAMPLE1", "SAMPLE/SAMPLE10", "TABLE/TABLE1", "TABLE/TABLE10", "Firmware"})
    EXPECT_TRUE(fs::is_directory(dir / "drive" / folder)) << folder;
  std::ofstream(dir / "drive/Firmware/update.bin") << "image";

  EXPECT_EQ(control_line("eject"), "ok");
  EXPECT_TRUE(fs::exists(dir / "hid.sock"));
  EXPECT_FALSE(fs::exists(dir / "sys/block/sdb"));
  EXPECT_FALSE(fs::exists(dir / "sys/dev/block/8:17"));
  EXPECT_EQ(read_text(dir / "mountinfo").find(" 8:17 "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "drive/Firmware/update.bin"));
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
}

// Two requests made at the same time can alternate report by report on the wire.
TEST(RequestAssembler, SeparatesInterleavedRequestsByTypeAndSeq) {
  std::vector<std::uint8_t> first(150, 0xAA), second(100, 0xBB);
  const auto a = split_message(Message{request::kPresetWrite, 1, first});
  const auto b = split_message(Message{request::kEditBufferWrite, 2, second});
  RequestAssembler assembler;
  std::vector<Message> done;
  for (std::size_t i = 0; i < 3; ++i) {
    if (auto m = assembler.feed(a[i])) done.push_back(*m);
    if (i < b.size())
      if (auto m = assembler.feed(b[i])) done.push_back(*m);
  }
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].type, request::kEditBufferWrite);
  EXPECT_EQ(done[0].payload.size(), 116u);
  EXPECT_EQ(done[1].type, request::kPresetWrite);
  EXPECT_EQ(done[1].payload.size(), 174u);
  EXPECT_EQ(done[1].payload[149], 0xAA);
  EXPECT_EQ(done[1].payload[150], 0x00);
}

}  // namespace
}  // namespace vesparo::pedalsim
