// SPDX-License-Identifier: MIT
// Which drives are floppy drives and how they are named: the rules on the
// facts udev or sysfs give of a device, prepared by each row; and the JSON
// strings of the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DeviceIdentity.h"
#include "DriveDiscovery.h"
#include "JsonText.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::TempDir;

// Checks, without hardware, how a block device is judged to be a floppy drive, what it is called,
// and how strings become JSON. The drive tests fill a BlockDeviceFacts by hand, starting from
// UsbDisk() and changing just what the row is about, then pass it to IsUsbFloppyDrive or
// DriveFromFacts. The identity test goes through real paths in a temporary folder instead, and the
// JSON test compares exact text. Rows are independent of each other, and each prints its name or
// text when it fails.
void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::WriteFileBytes(path, text.data(), text.size());
}

// A USB disk as udev or sysfs describe it: the facts of each row start from these.
BlockDeviceFacts UsbDisk() {
  // The floppy marks, the size and the names are not set here, so a row that depends on one of
  // them has to set it.
  BlockDeviceFacts facts;
  facts.devnode = "/dev/sdb";
  facts.major = 8;
  facts.onUsb = true;
  facts.usbInterfaceSubclass = "06";
  return facts;
}

// With udev present its marks decide: the 1474560-byte stick is refused, though the same size
// passes under sysfs. Without udev, a UFI interface (04) is enough even with no disk, while
// subclass 06 needs a removable device of an exact floppy size: 1474048 bytes, 512 fewer than 1440
// kB, fails.
TEST(DriveDiscovery, UdevsMarksWhereUdevKnowsTheDeviceElseSysfs) {
  struct Case {
    const char* name;
    bool udevKnown;
    const char* idType;         // udev's ID_TYPE, or nullptr
    const char* driveFloppy;    // udev's ID_DRIVE_FLOPPY, or nullptr
    const char* subclass;       // the USB interface's bInterfaceSubClass
    bool removable;
    uint64_t size;
    bool expected;
  } cases[] = {
      {"udev: ID_TYPE=floppy, no disk", true, "floppy", nullptr, "04", true, 0, true},
      {"udev: ID_DRIVE_FLOPPY=1", true, "disk", "1", "06", true, 0, true},
      {"udev: a stick holding 1440 kB", true, "disk", nullptr, "06", true, 1474560, false},
      {"udev: a 64 MB stick", true, "disk", nullptr, "06", true, 67108864, false},
      {"sysfs: a UFI interface without a disk", false, nullptr, nullptr, "04", true, 0, true},
      {"sysfs: removable, 720 kB", false, nullptr, nullptr, "06", true, 737280, true},
      {"sysfs: removable, 1440 kB", false, nullptr, nullptr, "06", true, 1474560, true},
      {"sysfs: removable, 1680 kB", false, nullptr, nullptr, "06", true, 1720320, true},
      {"sysfs: removable, 64 MB", false, nullptr, nullptr, "06", true, 67108864, false},
      {"sysfs: removable, no disk, SCSI subclass", false, nullptr, nullptr, "06", true, 0, false},
      {"sysfs: fixed, 1440 kB", false, nullptr, nullptr, "06", false, 1474560, false},
      {"sysfs: removable, one sector short of 1440 kB", false, nullptr, nullptr, "06", true, 1474048, false},
  };
  for (const Case& c : cases) {
    BlockDeviceFacts facts = UsbDisk();
    facts.udevKnown = c.udevKnown;
    // A null leaves the key out of the map, so the rule meets a missing property and not an empty
    // one.
    if (c.idType) facts.properties["ID_TYPE"] = c.idType;
    if (c.driveFloppy) facts.properties["ID_DRIVE_FLOPPY"] = c.driveFloppy;
    facts.usbInterfaceSubclass = c.subclass;
    facts.removable = c.removable;
    facts.sizeBytes = c.size;
    EXPECT_EQ(IsUsbFloppyDrive(facts), c.expected) << c.name;
  }
}

TEST(DriveDiscovery, NeitherAPartitionNorTheFloppyDriverNorAnotherBusIsAUsbDrive) {
  BlockDeviceFacts partition = UsbDisk();
  // This mark makes a whole USB disk count as a floppy drive in the first test's udev rows; the
  // partition flag has to outweigh it.
  partition.properties["ID_TYPE"] = "floppy";
  partition.partition = true;
  BlockDeviceFacts controller = UsbDisk();
  controller.major = 2;
  controller.onUsb = false;
  controller.removable = true;
  controller.sizeBytes = 1474560;
  // Copied after the controller's fields are set, so the two differ in the major number alone: 2
  // gives CONTROLLER and 254 gives OTHER, with the same size and removable flag.
  BlockDeviceFacts virtualDisk = controller;
  virtualDisk.major = 254;
  for (const BlockDeviceFacts& facts : {partition, controller, virtualDisk}) EXPECT_FALSE(IsUsbFloppyDrive(facts));
  EXPECT_EQ(DriveFromFacts(controller).kind, FloppyDrive::CONTROLLER);
  EXPECT_EQ(DriveFromFacts(virtualDisk).kind, FloppyDrive::OTHER);
  EXPECT_EQ(DriveFromFacts(UsbDisk()).kind, FloppyDrive::USB);
}

// The short serial wins over the long one, and sysfs fills in field by field: a udev model can
// stand beside a sysfs serial. In the first row the by-id link comes second, so it has to be
// picked by its folder and not by its position.
TEST(DriveDiscovery, NamesFromUdevFirstThenSysfsElseNothing) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> properties;  // udev's
    std::vector<std::string> links;                 // udev's
    const char* model;                              // sysfs: the SCSI device's model
    const char* serial;                             // sysfs: the USB device's serial
    const char* byId, *expectedModel, *expectedSerial;
  } cases[] = {
      {"udev",
       {{"ID_MODEL", "FD-05PUW"}, {"ID_SERIAL", "TEAC_FD-05PUW_3000"}, {"ID_SERIAL_SHORT", "3000"}},
       {"/dev/disk/by-path/pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0:0", "/dev/disk/by-id/usb-TEAC_FD-05PUW_3000-0:0"},
       "ignored", "ignored", "/dev/disk/by-id/usb-TEAC_FD-05PUW_3000-0:0", "FD-05PUW", "3000"},
      {"udev without a short serial", {{"ID_MODEL", "UF000x"}, {"ID_SERIAL", "Y-E_DATA_UF000x"}}, {}, "", "", "",
       "UF000x", "Y-E_DATA_UF000x"},
      {"sysfs", {}, {}, "USB-FDU", "0123456789", "", "USB-FDU", "0123456789"},
      {"sysfs without a serial", {}, {}, "FD-05PUB", "", "", "FD-05PUB", ""},
      {"udev's model, sysfs's serial", {{"ID_MODEL", "FD"}}, {}, "", "42", "", "FD", "42"},
      {"neither", {}, {}, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    BlockDeviceFacts facts = UsbDisk();
    facts.properties = c.properties;
    facts.links = c.links;
    facts.sysfsModel = c.model;
    facts.sysfsSerial = c.serial;
    const FloppyDrive drive = DriveFromFacts(facts);
    EXPECT_EQ(drive.path, "/dev/sdb") << c.name;
    EXPECT_EQ(drive.byId, c.byId) << c.name;
    EXPECT_EQ(drive.model, c.expectedModel) << c.name;
    EXPECT_EQ(drive.serial, c.expectedSerial) << c.name;
  }
}

// A regular file and a missing path both give empty fields, so a caller can ask about any path
// without checking it first.
TEST(DeviceIdentity, OnlyABlockDeviceHasOne) {
  TempDir dir;
  Put(dir / "floppy.img", "x");
  EXPECT_EQ(IdentityOfPath(dir / "floppy.img").model, "");
  EXPECT_EQ(IdentityOfPath(dir / "missing").serial, "");
}

// Well-formed UTF-8 passes through unchanged. Bytes that do not form a valid sequence are escaped
// one by one as Latin-1, so the surrogate's three bytes ED A0 80 become three escapes.
TEST(JsonText, StringsAreValidJsonWhateverTheirBytes) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\n\t\x01\x1b\x7f", "\"\\n\\t\\u0001\\u001b\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe\""},
      {"caf\xe9", "\"caf\\u00e9\""},                 // a Windows code page's byte: Latin-1
      {"\xc3", "\"\\u00c3\""},                        // a sequence cut short
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},             // an overlong form
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  CJsonObject object;
  // Members appear in the order of the calls, and StringOrNull turns the empty string into null
  // where String would keep it.
  object.String("a", "x").Number("n", -3).Bool("b", true).Null("z").StringOrNull("e", "").Strings("l", {"1", "2"});
  EXPECT_EQ(object.Text(), "{\"a\": \"x\", \"n\": -3, \"b\": true, \"z\": null, \"e\": null, \"l\": [\"1\", \"2\"]}");
}

}  // namespace
}  // namespace dw
