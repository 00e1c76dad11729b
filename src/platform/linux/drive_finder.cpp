/*
 * Finds the pedal's storage volume by walking sysfs block devices and matching them to a mountinfo
 * table. pedal_disks lists the block entries in kernel order, resolves each link into the device
 * tree and keeps those whose nearest USB device carries the pedal's vendor and product ids.
 * volumes_of lists each disk's own device number and then its partitions. mount_of matches these
 * numbers to the table's mounts of a file system's root. find_pedal_volume,
 * unmounted_pedal_volumes and disk_has_left all read from the same DriveSources, so a simulated
 * tree serves them unchanged.
 */
#include "platform/linux/drive_finder.hpp"

#include "platform/drive.hpp"
#include "platform/linux/drive_mount_table.hpp"
#include "platform/linux/failed_call.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>
#include <vector>

namespace vesparo::platform {

namespace fs = std::filesystem;

namespace {

// A whole disk or partition: its kernel name and the device number from its sysfs dev file.
struct Volume {
  std::string kernel_name;
  DeviceNumber device;
};

// The first line of a small sysfs attribute, or nothing when it has gone.
std::optional<std::string> read_attribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // An empty file yields nothing as well, since getline extracts no characters; the newline is
  // dropped by getline, and trailing carriage returns and spaces are stripped below.
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The whole text must be hex digits: "0483" gives 0x0483, while "0x0483" stops at the x and gives
// nothing, as does any value above 0xFFFF.
std::optional<std::uint16_t> read_hex_id(const fs::path& file) {
  auto text = read_attribute(file);
  if (!text || text->empty()) return std::nullopt;
  unsigned value = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, value, 16);
  if (error != std::errc() || stop != end || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Kernel order: shorter names first, so sdz comes before sdaa.
bool kernel_order(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The USB device that the disk hangs under is the nearest folder above it that carries
// a USB vendor and product id; hubs and the root hub lie further up.
bool hangs_under_pedal(const fs::path& sys_root, const fs::path& disk_dir) {
  // Walks up from the disk's parent until the sysfs root or the filesystem root. The first folder
  // with an idVendor decides alone: an unreadable idProduct gives nothing, which never equals the
  // pedal's id.
  for (fs::path dir = disk_dir.parent_path(); dir != sys_root && dir.has_relative_path();
       dir = dir.parent_path()) {
    std::error_code error;
    if (!fs::exists(dir / "idVendor", error)) continue;
    auto vendor = read_hex_id(dir / "idVendor");
    auto product = read_hex_id(dir / "idProduct");
    return vendor == MSC_VENDOR_ID && product == MSC_PRODUCT_ID;
  }
  return false;
}

// The whole disk first (a volume without partition table), then its partitions.
std::vector<Volume> volumes_of(const fs::path& disk_dir, const std::string& disk_name) {
  std::vector<Volume> volumes;
  // The disk's own number comes first so that an unpartitioned volume is tried before anything
  // else.
  if (auto number = read_attribute(disk_dir / "dev")) {
    if (auto device = parse_device_number(*number)) volumes.push_back({disk_name, *device});
  }
  std::vector<std::pair<unsigned, Volume>> partitions;
  std::error_code error;
  for (fs::directory_iterator it(disk_dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path dir = it->path();
    auto index = read_attribute(dir / "partition");
    auto number = read_attribute(dir / "dev");
    // Subfolders without both partition and dev files are not partitions and are skipped.
    if (!index || !number) continue;
    unsigned position = 0;
    auto parsed = std::from_chars(index->data(), index->data() + index->size(), position);
    auto device = parse_device_number(*number);
    if (parsed.ec != std::errc() || !device) continue;
    partitions.push_back({position, Volume{dir.filename().string(), *device}});
  }
  // By partition number, and by kernel order of names when numbers tie.
  std::sort(partitions.begin(), partitions.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first
                              : kernel_order(a.second.kernel_name, b.second.kernel_name);
  });
  for (auto& [position, volume] : partitions) volumes.push_back(std::move(volume));
  return volumes;
}

// Where the whole file system of the volume is mounted; a mount of one of its folders
// elsewhere is not its root.
const MountEntry* mount_of(const std::vector<MountEntry>& mounts, const DeviceNumber& device) {
  auto found = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry& entry) {
    return entry.device == device && entry.root == "/";
  });
  return found == mounts.end() ? nullptr : &*found;
}

bool volume_is_readable(const fs::path& mount_point) {
  // The volume counts as readable only when its mount point opens as a folder and fstatvfs
  // succeeds on it.
  int fd = ::open(mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statvfs info {};
  bool readable = ::fstatvfs(fd, &info) == 0;
  ::close(fd);
  return readable;
}

}  // namespace

DriveSources system_drive_sources() {
  return {"/sys", "/proc/self/mountinfo"};
}

DriveSources simulated_drive_sources(const fs::path& simulator_dir) {
  return {simulator_dir / "sys", simulator_dir / "mountinfo"};
}

namespace {

// The pedal's disks in kernel order, each with its folder in the device tree.
Result<std::vector<std::pair<std::string, fs::path>>> pedal_disks(const DriveSources& sources) {
  const fs::path block = sources.sys / "block";
  std::error_code error;
  std::vector<std::string> disks;
  for (fs::directory_iterator it(block, error), end; !error && it != end; it.increment(error))
    disks.push_back(it->path().filename().string());
  if (error) return failed_call("open " + block.string(), error.value());
  std::sort(disks.begin(), disks.end(), kernel_order);

  std::error_code root_error;
  // disk_dir below is canonical, so the root that stops the upward walk in hangs_under_pedal must
  // be canonical too, or the walk would never meet it.
  const fs::path sys_root = fs::canonical(sources.sys, root_error);
  if (root_error) return failed_call("open " + sources.sys.string(), root_error.value());

  std::vector<std::pair<std::string, fs::path>> found;
  for (const std::string& disk : disks) {
    // The entry is a link into the device tree; a disk that has just gone leaves it dangling.
    std::error_code gone;
    const fs::path disk_dir = fs::canonical(block / disk, gone);
    if (gone || !hangs_under_pedal(sys_root, disk_dir)) continue;
    found.emplace_back(disk, disk_dir);
  }
  return found;
}

}  // namespace

Result<std::optional<PedalVolume>> find_pedal_volume(const DriveSources& sources) {
  auto mounts = read_mount_table(sources.mount_table);
  // Either table failing fails the whole search, unlike a single device vanishing.
  if (!mounts) return mounts.failure();
  auto disks = pedal_disks(sources);
  if (!disks) return disks.failure();
  for (const auto& [disk, disk_dir] : *disks) {
    for (const Volume& volume : volumes_of(disk_dir, disk)) {
      const MountEntry* mount = mount_of(*mounts, volume.device);
      if (mount == nullptr) continue;
      // The first mounted volume decides: when it cannot be read, later volumes and disks are not
      // tried.
      if (!volume_is_readable(mount->mount_point)) return std::optional<PedalVolume>();
      // The device node is derived from the kernel name, not read from the mount table.
      return std::optional<PedalVolume>(
          PedalVolume{volume.kernel_name, "/dev/" + volume.kernel_name, mount->mount_point, disk});
    }
  }
  return std::optional<PedalVolume>();
}

Result<std::vector<std::string>> unmounted_pedal_volumes(const DriveSources& sources) {
  auto mounts = read_mount_table(sources.mount_table);
  if (!mounts) return mounts.failure();
  auto disks = pedal_disks(sources);
  if (!disks) return disks.failure();
  std::vector<std::string> names;
  for (const auto& [disk, disk_dir] : *disks) {
    const std::vector<Volume> volumes = volumes_of(disk_dir, disk);
    for (const Volume& volume : volumes) {
      // One mounted volume on any pedal disk empties the whole answer, including names already
      // gathered from earlier disks.
      if (mount_of(*mounts, volume.device) != nullptr) return std::vector<std::string>();
    }
    // With partitions the whole disk holds only their table.
    std::vector<std::string> partitions;
    for (const Volume& volume : volumes) {
      if (volume.kernel_name != disk) partitions.push_back(volume.kernel_name);
    }
    // The whole disk is named only when it has no partitions and its own dev file was read; a disk
    // without either adds nothing.
    if (partitions.empty() && !volumes.empty()) partitions.push_back(disk);
    names.insert(names.end(), partitions.begin(), partitions.end());
  }
  return names;
}

std::optional<bool> disk_has_left(const DriveSources& sources, const std::string& disk_name) {
  struct stat info {};
  if (::stat((sources.sys / "block").c_str(), &info) != 0) return std::nullopt;
  // lstat, so a dangling link still counts as present; only an absent entry means gone.
  if (::lstat((sources.sys / "block" / disk_name).c_str(), &info) == 0) return false;
  // Any other error, such as a permission failure, cannot tell and gives nothing.
  if (errno == ENOENT) return true;
  return std::nullopt;
}

}  // namespace vesparo::platform
