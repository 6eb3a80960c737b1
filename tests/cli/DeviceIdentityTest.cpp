// SPDX-License-Identifier: MIT
// Which drive a job record names: the model and serial of a block device
// from udev's database or from sysfs, in a tree of the test's own; and the
// JSON strings of the records.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "DeviceIdentity.h"
#include "JsonText.h"
#include "TempDir.h"

namespace dw {
namespace {

using test::TempDir;

void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  test::WriteFileBytes(path, text.data(), text.size());
}

TEST(DeviceIdentity, UdevFirstThenSysfsElseNothing) {
  struct Case {
    const char* name;
    const char* udev;         // udev's record of b8:16, or nullptr
    const char* model;        // sysfs: device/model, or nullptr
    const char* serial;       // sysfs: serial of the USB device above, or nullptr
    DeviceIdentity expected;
  } cases[] = {
      {"udev", "S:disk/by-id/usb-TEAC_FD-05PUW_3000-0:0\nE:ID_MODEL=FD-05PUW\nE:ID_SERIAL=TEAC_FD-05PUW_3000\n"
               "E:ID_SERIAL_SHORT=3000\n", "ignored", "ignored", {"FD-05PUW", "3000"}},
      {"udev without a short serial", "E:ID_MODEL=UF000x\nE:ID_SERIAL=Y-E_DATA_UF000x\n", nullptr, nullptr,
       {"UF000x", "Y-E_DATA_UF000x"}},
      {"sysfs", nullptr, "USB-FDU         \n", "0123456789\n", {"USB-FDU", "0123456789"}},
      {"sysfs without a serial", nullptr, "FD-05PUB\n", nullptr, {"FD-05PUB", ""}},
      {"udev's model, sysfs's serial", "E:ID_MODEL=FD\n", nullptr, "42\n", {"FD", "42"}},
      {"neither", nullptr, nullptr, nullptr, {"", ""}},
  };
  for (const Case& c : cases) {
    TempDir root;
    if (c.udev) Put(root / "run/udev/data/b8:16", c.udev);
    if (c.model) Put(root / "sys/dev/block/8:16/device/model", c.model);
    if (c.serial) Put(root / "sys/dev/block/8:16/serial", c.serial);
    std::filesystem::create_directories(root / "sys/dev/block/8:16/device");
    const DeviceIdentity identity = BlockDeviceIdentity(makedev(8, 16), root.path());
    EXPECT_EQ(identity.model, c.expected.model) << c.name;
    EXPECT_EQ(identity.serial, c.expected.serial) << c.name;
  }
}

TEST(DeviceIdentity, OnlyABlockDeviceHasOne) {
  TempDir dir;
  Put(dir / "floppy.img", "x");
  EXPECT_EQ(IdentityOfPath(dir / "floppy.img").model, "");
  EXPECT_EQ(IdentityOfPath(dir / "missing").serial, "");
}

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
  object.String("a", "x").Number("n", -3).Bool("b", true).Null("z").StringOrNull("e", "").Strings("l", {"1", "2"});
  EXPECT_EQ(object.Text(), "{\"a\": \"x\", \"n\": -3, \"b\": true, \"z\": null, \"e\": null, \"l\": [\"1\", \"2\"]}");
}

}  // namespace
}  // namespace dw
