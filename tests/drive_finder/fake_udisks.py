#!/usr/bin/env python3
"""A stand-in for udisks2 on a private message bus, for the drive ejector's tests.

Starts its own dbus-daemon, owns org.freedesktop.UDisks2 there, prints the bus address
on a line of its own and serves until its standard input closes. Each call is appended
to the log file as "METHOD OBJECT-PATH".
"""

import argparse
import os
import shutil
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.UDisks2"
ERROR = "org.freedesktop.UDisks2.Error."


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="folder for the bus socket")
    parser.add_argument("--log", required=True)
    parser.add_argument("--block", default="sdb1",
                        help="kernel names of the volumes with a file system, comma-separated")
    parser.add_argument("--drive", default="VESPARO_Drive_0001")
    parser.add_argument("--unmount", default="ok",
                        help="answers in turn, the last one repeating: ok, DeviceBusy, NotAuthorized...")
    parser.add_argument("--power-off", default="ok", help="ok or an error name such as Failed")
    parser.add_argument("--mount", default="ok", help="ok or an error name such as NotAuthorized")
    parser.add_argument("--mount-table", help="file that a successful Mount appends --mount-line to")
    parser.add_argument("--mount-line", default="")
    parser.add_argument("--mount-point", default="/media/VESPARO", help="the path Mount answers")
    parser.add_argument("--remove-on-power-off", action="append", default=[],
                        help="paths removed when PowerOff is called (the device leaving)")
    return parser.parse_args()


class Log:
    def __init__(self, path):
        self.path = path

    def write(self, method, path):
        with open(self.path, "a") as out:
            out.write(f"{method} {path}\n")


def answer(outcome, text):
    if outcome != "ok":
        raise dbus.exceptions.DBusException(text, name=ERROR + outcome)


class Block(dbus.service.Object):
    def __init__(self, bus, path, drive_path, unmount_answers, arguments, log):
        super().__init__(bus, path)
        self.path = path
        self.drive_path = drive_path
        self.unmount_answers = unmount_answers
        self.arguments = arguments
        self.log = log

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}",
                         out_signature="s")
    def Mount(self, options):
        # The options that were set, so a test sees that no password prompt may come.
        flags = "".join(" " + name for name in sorted(options) if options[name])
        self.log.write("Mount", self.path + flags)
        answer(self.arguments.mount, "Not authorized to perform operation")
        if self.arguments.mount_table:
            with open(self.arguments.mount_table, "a") as table:
                table.write(self.arguments.mount_line + "\n")
        return self.arguments.mount_point

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}")
    def Unmount(self, options):
        self.log.write("Unmount", self.path)
        outcome = self.unmount_answers[0]
        if len(self.unmount_answers) > 1:
            self.unmount_answers.pop(0)
        answer(outcome, "Error unmounting: target is busy")

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == "org.freedesktop.UDisks2.Block" and name == "Drive":
            return dbus.ObjectPath(self.drive_path)
        raise dbus.exceptions.DBusException(
            "no such property", name="org.freedesktop.DBus.Error.InvalidArgs")


class Drive(dbus.service.Object):
    def __init__(self, bus, path, outcome, removed, log):
        super().__init__(bus, path)
        self.path = path
        self.outcome = outcome
        self.removed = removed
        self.log = log

    @dbus.service.method("org.freedesktop.UDisks2.Drive", in_signature="a{sv}")
    def PowerOff(self, options):
        self.log.write("PowerOff", self.path)
        for path in self.removed:
            if os.path.islink(path) or os.path.isfile(path):
                os.remove(path)
            elif os.path.isdir(path):
                shutil.rmtree(path)
        answer(self.outcome, "Error powering off drive")


def main():
    arguments = parse_arguments()
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
         "--address=unix:path=" + os.path.join(arguments.dir, "bus")],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = daemon.stdout.readline().strip()
    try:
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        bus = dbus.bus.BusConnection(address)
        bus.request_name(SERVICE)
        log = Log(arguments.log)
        drive_path = "/org/freedesktop/UDisks2/drives/" + arguments.drive
        unmount_answers = arguments.unmount.split(",")
        for block in arguments.block.split(","):
            Block(bus, "/org/freedesktop/UDisks2/block_devices/" + block, drive_path,
                  unmount_answers, arguments, log)
        Drive(bus, drive_path, arguments.power_off, arguments.remove_on_power_off, log)

        loop = GLib.MainLoop()
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                          lambda *_: loop.quit())
        print(address, flush=True)
        loop.run()
    finally:
        daemon.terminate()
        daemon.wait()


if __name__ == "__main__":
    main()
