/*
 * Drives udisks2 over the system bus through sd-bus: mounting a block device's file system,
 * unmounting it and powering off its drive. Both classes turn a kernel name into udisks2's block
 * object path and call a method there. Named bus errors that mean an expected state become
 * MountOutcome or UnmountOutcome values; all others become "(os error N)" failures. The error map
 * is registered once, before the first bus opens. The mounter opens its bus on its first mount,
 * the remover is handed one by connect_udisks, and each closes its own.
 */
#include "platform/linux/drive_udisks.hpp"

#include "platform/linux/failed_call.hpp"

#include <fmt/format.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <mutex>

namespace vesparo::platform {

namespace {

constexpr const char* SERVICE = "org.freedesktop.UDisks2";
// Kept as its own constant because unmount tests for it by name as well as mapping it.
constexpr const char* BUSY_ERROR = "org.freedesktop.UDisks2.Error.DeviceBusy";

// udisks2 names its failures; the errno values below make them readable in the
// "(os error N)" form instead of all reading as EIO.
const sd_bus_error_map UDISKS_ERRORS[] = {
    {"org.freedesktop.UDisks2.Error.Failed", EIO},
    {"org.freedesktop.UDisks2.Error.Cancelled", ECANCELED},
    {"org.freedesktop.UDisks2.Error.AlreadyCancelled", EALREADY},
    {"org.freedesktop.UDisks2.Error.NotAuthorized", EPERM},
    {"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", EACCES},
    {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", EACCES},
    {"org.freedesktop.UDisks2.Error.AlreadyMounted", EBUSY},
    {"org.freedesktop.UDisks2.Error.NotMounted", EINVAL},
    {"org.freedesktop.UDisks2.Error.OptionNotPermitted", EPERM},
    {"org.freedesktop.UDisks2.Error.MountedByOtherUser", EPERM},
    {"org.freedesktop.UDisks2.Error.AlreadyUnmounting", EALREADY},
    {"org.freedesktop.UDisks2.Error.NotSupported", EOPNOTSUPP},
    {"org.freedesktop.UDisks2.Error.Timedout", ETIMEDOUT},
    {"org.freedesktop.UDisks2.Error.WouldWakeup", EAGAIN},
    {BUSY_ERROR, EBUSY},
    {nullptr, -'x'},
};

// Frees the error's name and message when it leaves scope, on every return path.
struct BusError {
  sd_bus_error error{};
  ~BusError() { sd_bus_error_free(&error); }
};

struct Message {
  sd_bus_message* message = nullptr;
  ~Message() { sd_bus_message_unref(message); }
};

Result<sd_bus*> open_system_bus() {
  static std::once_flag maps_added;
  // call_once adds the map a single time however many buses are opened, so later calls return
  // these errno values, e.g. NotAuthorized as -EPERM.
  std::call_once(maps_added, [] { sd_bus_error_add_map(UDISKS_ERRORS); });
  sd_bus* bus = nullptr;
  int result = sd_bus_open_system(&bus);
  // sd-bus returns negative errno values; negating gives the positive number failed_call reports.
  if (result < 0) return failed_call("sd_bus_open_system", -result);
  return bus;
}

// What udisks2's bus answers for a block device without a file system on it.
bool has_no_file_system(const sd_bus_error& error) {
  for (const char* name :
       {"org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
        "org.freedesktop.DBus.Error.UnknownObject"}) {
    if (sd_bus_error_has_name(&error, name)) return true;
  }
  return false;
}

class UdisksMounter : public VolumeMounter {
 public:
  UdisksMounter() = default;
  ~UdisksMounter() override {
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
  }
  UdisksMounter(const UdisksMounter&) = delete;
  UdisksMounter& operator=(const UdisksMounter&) = delete;

  Result<MountOutcome> mount(const std::string& kernel_name) override {
    // A failed open leaves bus_ null, so the next mount tries to connect again.
    if (bus_ == nullptr) {
      auto bus = open_system_bus();
      if (!bus) return bus.failure();
      bus_ = *bus;
    }
    const std::string block = udisks_block_object_path(kernel_name);
    BusError error;
    Message reply;
    // A poll in the background must not raise a password prompt: without the right
    // to mount, udisks2 refuses instead.
    int result = sd_bus_call_method(bus_, SERVICE, block.c_str(),
                                    "org.freedesktop.UDisks2.Filesystem", "Mount", &error.error,
                                    &reply.message, "a{sv}", 1, "auth.no_user_interaction", "b", 1);
    if (result >= 0) return MountOutcome::mounted;
    // AlreadyMounted counts as success, so a volume mounted by someone else first still ends the
    // search in mount_pedal_volume.
    if (sd_bus_error_has_name(&error.error, "org.freedesktop.UDisks2.Error.AlreadyMounted"))
      return MountOutcome::mounted;
    if (has_no_file_system(error.error)) return MountOutcome::no_file_system;
    // -result is the errno the map gives the error's name, or EIO for Failed.
    return failed_call("Filesystem.Mount", -result);
  }

 private:
  sd_bus* bus_ = nullptr;
};

class UdisksRemover : public VolumeRemover {
 public:
  explicit UdisksRemover(sd_bus* bus) : bus_(bus) {}
  // Owns the bus it is given; connect_udisks builds it only with a bus that opened, so bus_ is
  // never null here.
  ~UdisksRemover() override { sd_bus_flush_close_unref(bus_); }
  UdisksRemover(const UdisksRemover&) = delete;
  UdisksRemover& operator=(const UdisksRemover&) = delete;

  Result<UnmountOutcome> unmount(const PedalVolume& volume) override {
    const std::string block = udisks_block_object_path(volume.kernel_name);
    BusError error;
    int result =
        sd_bus_call_method(bus_, SERVICE, block.c_str(), "org.freedesktop.UDisks2.Filesystem",
                           "Unmount", &error.error, nullptr, "a{sv}", 0);
    if (result >= 0) return UnmountOutcome::unmounted;
    // Busy by name or by errno; AlreadyMounted also maps to EBUSY, so that answer reads as busy
    // too.
    if (sd_bus_error_has_name(&error.error, BUSY_ERROR) || result == -EBUSY)
      return UnmountOutcome::busy;
    return failed_call("Filesystem.Unmount", -result);
  }

  Result<void> power_off(const PedalVolume& volume) override {
    const std::string block = udisks_block_object_path(volume.kernel_name);
    BusError error;
    Message reply;
    int result = sd_bus_get_property(bus_, SERVICE, block.c_str(), "org.freedesktop.UDisks2.Block",
                                     "Drive", &error.error, &reply.message, "o");
    const char* drive = nullptr;
    // The reply comes positioned inside the variant.
    if (result >= 0) result = sd_bus_message_read(reply.message, "o", &drive);
    if (result < 0) return failed_call("Block.Drive", -result);
    // "/" means udisks2 knows no drive behind the block device.
    if (drive == nullptr || std::string_view(drive) == "/")
      return failed_call("Block.Drive", ENODEV);

    BusError power_error;
    result = sd_bus_call_method(bus_, SERVICE, drive, "org.freedesktop.UDisks2.Drive", "PowerOff",
                                &power_error.error, nullptr, "a{sv}", 0);
    if (result < 0) return failed_call("Drive.PowerOff", -result);
    return {};
  }

 private:
  sd_bus* bus_;
};

}  // namespace

// Every byte that is not an ASCII letter or digit becomes "_" and two lowercase hex digits: "sdb1"
// stays as it is, "dm-0" becomes "dm_2d0", and a byte 0xc3 becomes "_c3".
std::string udisks_block_object_path(std::string_view kernel_name) {
  std::string path = "/org/freedesktop/UDisks2/block_devices/";
  for (unsigned char c : kernel_name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      path += static_cast<char>(c);
    else
      path += fmt::format("_{:02x}", c);
  }
  return path;
}

Result<std::unique_ptr<VolumeRemover>> connect_udisks() {
  auto bus = open_system_bus();
  if (!bus) return bus.failure();
  return std::unique_ptr<VolumeRemover>(std::make_unique<UdisksRemover>(*bus));
}

std::unique_ptr<VolumeMounter> udisks_mounter() {
  return std::make_unique<UdisksMounter>();
}

}  // namespace vesparo::platform
