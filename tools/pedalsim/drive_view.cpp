/*
 * Writes a host's view of disks under DriveView::dir: folders and files laid out like sysfs,
 * symlinks from block/ and dev/block/ to the disk folders, and a mountinfo file whose mount points
 * are absolute paths under dir. Every file goes through write_text, which writes a .tmp sibling
 * and renames it over the target, so a reader sees old or new content, never a partial one.
 * show_without_pedal lays down the root hub, the SATA disk and the stick, then removes the pedal's
 * entries. show_pedal_mounted adds only the pedal's USB device, disk and mount line, so the other
 * disks come from an earlier show_without_pedal.
 */
#include "drive_view.hpp"

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <system_error>

namespace vesparo::pedalsim {

namespace fs = std::filesystem;

namespace {

constexpr const char* USB_BUS = "devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* PEDAL_USB_DEVICE = "1-2";
constexpr const char* PEDAL_SCSI_PATH = "1-2:1.0/host6/target6:0:0/6:0:0:0/block";
constexpr const char* STICK_USB_DEVICE = "1-4";
constexpr const char* STICK_SCSI_PATH = "1-4:1.0/host7/target7:0:0/7:0:0:0/block";
constexpr const char* SATA_PATH =
    "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block";

Result<void> write_text(const fs::path& file, const std::string& text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return fail("create {} failed: {}", file.parent_path().string(), error.message());
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return fail("write {} failed", temporary.string());
  }
  fs::rename(temporary, file, error);
  if (error) return fail("rename {} failed: {}", file.string(), error.message());
  return {};
}

Result<void> relink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  fs::create_directories(link.parent_path(), error);
  // Any old entry is removed first, because create_directory_symlink does not replace an existing
  // one.
  fs::remove(link, error);
  fs::create_directory_symlink(target, link, error);
  if (error) return fail("link {} failed: {}", link.string(), error.message());
  return {};
}

// One disk with one partition: the folders the kernel shows, plus the links
// in block/ and dev/block/ that point at them.
Result<void> add_disk(const fs::path& sys, const fs::path& block_dir_rel, const std::string& disk,
                      int major, int minor, bool removable) {
  // For disk "sdb" with major 8 and minor 16, this writes sdb/dev as "8:16" and a partition folder
  // sdb/sdb1 with dev "8:17". It then links block/sdb and dev/block/8:16 to the disk, and
  // dev/block/8:17 to the partition.
  const fs::path disk_dir = sys / block_dir_rel / disk;
  const std::string partition = disk + "1";
  for (const auto& [file, text] :
       {std::pair{disk_dir / "dev", fmt::format("{}:{}\n", major, minor)},
        std::pair{disk_dir / "removable", std::string(removable ? "1\n" : "0\n")},
        std::pair{disk_dir / "size", std::string("7864320\n")},
        std::pair{disk_dir / partition / "dev", fmt::format("{}:{}\n", major, minor + 1)},
        std::pair{disk_dir / partition / "partition", std::string("1\n")}}) {
    if (auto written = write_text(file, text); !written) return written;
  }
  // Link targets are relative: block/ is one level below sys and dev/block/ is two, hence ".." and
  // "../..". The links therefore resolve inside sys wherever dir lies.
  const fs::path from_block = fs::path("..") / block_dir_rel / disk;
  if (auto linked = relink(sys / "block" / disk, from_block); !linked) return linked;
  const fs::path from_dev = fs::path("../..") / block_dir_rel / disk;
  if (auto linked = relink(sys / "dev/block" / fmt::format("{}:{}", major, minor), from_dev);
      !linked)
    return linked;
  return relink(sys / "dev/block" / fmt::format("{}:{}", major, minor + 1), from_dev / partition);
}

Result<void> add_usb_device(const fs::path& sys, const std::string& device, const char* vendor,
                            const char* product, const char* name) {
  const fs::path dir = sys / USB_BUS / device;
  for (const auto& [file, text] :
       {std::pair{dir / "idVendor", fmt::format("{}\n", vendor)},
        std::pair{dir / "idProduct", fmt::format("{}\n", product)},
        std::pair{dir / "product", fmt::format("{}\n", name)},
        std::pair{dir / fmt::format("{}:1.0", device) / "bInterfaceClass", std::string("08\n")}}) {
    if (auto written = write_text(file, text); !written) return written;
  }
  return {};
}

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as octal.
std::string escape_mount_path(const std::string& path) {
  // Each listed character becomes a backslash and three octal digits, so "a b" becomes "a\040b".
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
      out += fmt::format("\\{:03o}", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}

Result<void> write_mountinfo(const DriveView& view, bool with_pedal) {
  // Mount points are absolute and normalized, so a relative dir still yields paths a reader can
  // compare against the mountinfo lines.
  const std::string base = fs::absolute(view.dir).lexically_normal().string();
  std::string text;
  text += "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";
  text += fmt::format("25 1 8:1 / {} rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n",
                      escape_mount_path(base + "/system"));
  text += fmt::format(
      "41 25 8:33 / {} rw,nosuid,nodev,relatime shared:90 - vfat /dev/sdc1 "
      "rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed,"
      "utf8,errors=remount-ro\n",
      escape_mount_path(base + "/usb-stick"));
  // The pedal's line uses the same device numbers and partition name as its sysfs entries, and it
  // is written only while the pedal is shown mounted.
  if (with_pedal) {
    text += fmt::format(
        "43 25 {} / {} rw,nosuid,nodev,relatime shared:95 - vfat /dev/{} "
        "rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed,"
        "utf8,errors=remount-ro\n",
        DriveView::PARTITION_NUMBERS,
        escape_mount_path(fs::absolute(view.drive()).lexically_normal().string()),
        DriveView::PARTITION);
  }
  return write_text(view.mountinfo(), text);
}

Result<void> remove_pedal_from_sys(const fs::path& sys) {
  std::error_code error;
  // std::filesystem::remove does not treat a missing entry as an error, so this also works when
  // the pedal was never shown. remove_all on the pedal's USB device folder takes the disk folder
  // nested under it too.
  fs::remove(sys / "block" / DriveView::DISK, error);
  fs::remove(sys / "dev/block/8:16", error);
  fs::remove(sys / "dev/block/8:17", error);
  fs::remove_all(sys / USB_BUS / PEDAL_USB_DEVICE, error);
  if (error)
    return fail("remove the pedal's disk from {} failed: {}", sys.string(), error.message());
  return {};
}

Result<void> make_drive_folders(const fs::path& drive) {
  std::error_code error;
  // Creates SAMPLE/SAMPLE1 to SAMPLE/SAMPLE10, TABLE/TABLE1 to TABLE/TABLE10 and Firmware. Folders
  // already present, and any files in them, stay as they are.
  for (const char* kind : {"SAMPLE", "TABLE"})
    for (int slot = 1; slot <= 10; ++slot)
      fs::create_directories(drive / kind / fmt::format("{}{}", kind, slot), error);
  fs::create_directories(drive / "Firmware", error);
  if (error) return fail("create {} failed: {}", drive.string(), error.message());
  return {};
}

}  // namespace

Result<void> DriveView::show_without_pedal() const {
  const fs::path root = sys();
  // The root hub is a USB device too: a finder must use the disk's own parent.
  for (const auto& [file, text] :
       {std::pair{"idVendor", "1d6b\n"}, std::pair{"idProduct", "0002\n"}})
    if (auto written = write_text(root / USB_BUS / file, text); !written) return written;
  // The SATA disk is sda (8:0) and is not removable. The stick is sdc (8:32, partition 8:33, the
  // numbers its mountinfo line uses) and is removable, like the pedal.
  if (auto done = add_disk(root, SATA_PATH, "sda", 8, 0, false); !done) return done;
  if (auto done = add_usb_device(root, STICK_USB_DEVICE, "0781", "5567", "Cruzer Blade"); !done)
    return done;
  if (auto done = add_disk(root, fs::path(USB_BUS) / STICK_USB_DEVICE / STICK_SCSI_PATH, "sdc", 8,
                           32, true);
      !done)
    return done;
  // The pedal's entries are removed last, so calling this also undoes show_pedal_mounted. The
  // drive folder and its files are left in place.
  if (auto done = remove_pedal_from_sys(root); !done) return done;
  return write_mountinfo(*this, false);
}

Result<void> DriveView::show_pedal_mounted() const {
  // The folders exist before the disk shows up in sysfs and mountinfo, so a finder that spots the
  // mount already sees them.
  if (auto done = make_drive_folders(drive()); !done) return done;
  const fs::path root = sys();
  if (auto done = add_usb_device(root, PEDAL_USB_DEVICE, "0483", "572a", "VESPARO"); !done)
    return done;
  if (auto done =
          add_disk(root, fs::path(USB_BUS) / PEDAL_USB_DEVICE / PEDAL_SCSI_PATH, DISK, 8, 16, true);
      !done)
    return done;
  return write_mountinfo(*this, true);
}

}  // namespace vesparo::pedalsim
