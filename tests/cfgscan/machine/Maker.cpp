// SPDX-License-Identifier: MIT
// The maker's BIOS services on INT 15h.
//
// AH = E4h holds the maker's functions, chosen by AL. Functions 00h to 04h
// are the ROM slot service of the larger models: it keeps its state in the
// work area the caller passes in DS, in the same layout as cfgscan's own
// service, but its mapping_word holds the socket of the window's lower
// 64 KB in the low byte and that of the upper 64 KB in the high byte. A
// service the machine lacks returns with the carry flag set and AH = 86h.

#include <memory>

#include "Machine.h"

namespace cfgsim {
namespace {

// Answers the maker's INT 15h calls from the machine's description and its ROM sockets. The slot
// functions share one SlotBios: a scan probes the sockets and writes records into the caller's
// work area, and later calls read that area to describe, select or release a ROM. The other
// services are independent and report one optional value of the description. Results go into
// registers, with a status in AH and the carry flag changed in the caller's saved FLAGS.
constexpr uint8_t kMakerFunctions = 0xE4;
constexpr uint8_t kAbsent = 0x86;

// Goes to the caller in AH; a value other than kDone also sets the carry flag.
enum Status : uint8_t { kDone = 0, kNotReady = 2, kNoRom = 3, kBadIndex = 4 };

// Work area layout.
constexpr uint32_t kSignature = 0, kCount = 2, kCurrent = 3, kList = 4, kRecords = 12, kRecordSize = 8;
constexpr uint32_t kAreaSize = kRecords + 8 * kRecordSize;
// socket_record layout.
constexpr uint32_t kPresent = 0, kWord13 = 2, kMapping = 4, kType = 6, kSize = 7;

constexpr uint32_t kHeader = 0x9FF00;           // 9FF0h:0000h

// Keeps no scan results of its own. The area address is taken from DS again on each call, so a
// caller may use another work area, provided it has been scanned.
class SlotBios {
 public:
  SlotBios(Machine& m, int sockets, int slots) : m_(m), s_(m.rom_sockets()), sockets_(sockets), slots_(slots) {}

  void call() {
    uint8_t function = m_.al();
    area_ = linear(m_.reg(Reg::DS), 0);
    if (function == 0x00) {
      m_.set_al(uint8_t(sockets_));
      m_.set_reg(Reg::CX, uint16_t((m_.reg(Reg::CX) & 0xFF00) | slots_));
      // The size is rounded up to paragraphs: 12 + 8 * 8 = 76 bytes give 5.
      m_.set_reg(Reg::BX, (kAreaSize + 15) / 16);
      return finish(kDone);
    }
    if (function == 0x01) {
      uint8_t count = scan();
      m_.set_al(count);
      return finish(count ? kDone : kNoRom);
    }
    Memory& mem = m_.memory();
    // The scan writes this signature, so an area that was not scanned is refused. After a scan
    // that found nothing the signature matches but the count is 0, which gives kNoRom instead.
    if (mem.word(area_ + kSignature) != 0x5242) return finish(kNotReady);
    uint8_t count = mem.byte(area_ + kCount);
    if (count == 0) return finish(kNoRom);
    if (function == 0x04) {
      s_.set_window(false);
      return finish(kDone);
    }
    uint8_t index = uint8_t(m_.reg(Reg::DX));
    // FFh in DL stands for the ROM selected last. Right after a scan the stored value is itself
    // FFh, which is not below the count, so the call ends with kBadIndex.
    if (index == 0xFF) index = mem.byte(area_ + kCurrent);
    if (index >= count) return finish(kBadIndex);
    // The index counts the ROMs found, not the sockets. With ROMs recorded for sockets 1 and 3 the
    // list is 1, 3, so index 1 leads to record 3 at offset 12 + 3 * 8 = 36.
    uint32_t record = area_ + kRecords + kRecordSize * mem.byte(area_ + kList + index);
    uint16_t mapping = mem.word(record + kMapping);
    if (function == 0x02) {
      m_.set_al(mem.byte(record + kSize));
      m_.set_reg(Reg::BX, mem.word(record + kWord13));
      m_.set_reg(Reg::CX, mapping);
      m_.set_reg(Reg::DX, uint16_t(mem.byte(record + kType) << 8 | index));
      // Function 03h is what remains for the other branch, as 00h, 01h and 04h have returned by
      // now.
      m_.set_reg(Reg::ES, uint16_t(RomSockets::kWindowBase >> 4));
    } else {
      mem.set_byte(area_ + kCurrent, index);
      show(mapping & 0xFF, mapping >> 8);
      m_.set_reg(Reg::DX, uint16_t((m_.reg(Reg::DX) & 0xFF00) | index));
    }
    finish(kDone);
  }

 private:
  void finish(Status status) {
    m_.set_ah(status);
    m_.set_return_flag(Machine::kCarry, status != kDone);
  }

  // Opens the window and fills it by halves: quarters 0 and 1 from one socket, 2 and 3 from the
  // other.
  void show(int lower, int upper) {
    s_.set_window(true);
    s_.show(0, lower);
    s_.show(1, lower);
    s_.show(2, upper);
    s_.show(3, upper);
  }

  // Clearing the area first drops the earlier records and selection. The area has room for eight
  // records, so sockets_ must not exceed 8. The window is closed again at the end.
  uint8_t scan() {
    Memory& mem = m_.memory();
    mem.fill(area_, 0, kAreaSize);
    mem.set_word(area_ + kSignature, 0x5242);      // "BR"
    mem.set_byte(area_ + kCurrent, 0xFF);
    for (int k = 0; k < sockets_; ++k) {
      show(k, k);
      // A socket without this header word is skipped, and its cleared record counts as absent.
      if (mem.word(kHeader) != 0xBB66) continue;
      uint32_t record = area_ + kRecords + kRecordSize * uint32_t(k);
      int lower = k;
      bool present = true;
      // Above 1, the lower half is looked up separately: the first filled socket whose word sum
      // matches the header is taken. If there is none, the ROM is marked absent and stays off the
      // list.
      if (mem.byte(kHeader + 0x85) > 1) {
        uint16_t sum = mem.word(kHeader + 0x86);
        lower = -1;
        for (int c = 0; c < sockets_ && lower < 0; ++c)
          if (!s_.chip(c).empty() && s_.quarter_word_sum(c, 2) == sum) lower = c;
        present = lower >= 0;
      }
      mem.set_byte(record + kPresent, present);
      mem.set_word(record + kWord13, mem.word(kHeader + 0x13));
      // A header in socket 2 with its lower half in socket 0 gives 0200h. A lower half that was
      // not found is stored as 0, so that -1 does not spill into the high byte.
      mem.set_word(record + kMapping, uint16_t(k << 8 | (lower < 0 ? 0 : lower)));
      mem.set_byte(record + kType, mem.byte(kHeader + 0x02));
      mem.set_byte(record + kSize, mem.byte(kHeader + 0x07));
    }
    s_.set_window(false);
    uint8_t count = 0;
    // Goes through the eight records and packs the present ones into the list in socket order.
    for (int k = 0; k < 8; ++k)
      if (mem.byte(area_ + kRecords + kRecordSize * uint32_t(k) + kPresent) & 1) mem.set_byte(area_ + kList + count++, uint8_t(k));
    mem.set_byte(area_ + kCount, count);
    return count;
  }

  Machine& m_;
  RomSockets& s_;
  int sockets_, slots_;
  uint32_t area_ = 0;
};

// A service of the maker's that answers: carry clear, AH = 0.
void answer(Machine& m) {
  m.set_ah(0);
  m.set_return_flag(Machine::kCarry, false);
}

void absent(Machine& m) {
  m.set_ah(kAbsent);
  m.set_return_flag(Machine::kCarry, true);
}

void set_dl(Machine& m, uint8_t dl) { m.set_reg(Reg::DX, uint16_t((m.reg(Reg::DX) & 0xFF00) | dl)); }

}  // namespace

// The lambdas keep a reference to the machine's own description, which lives as long as the
// services. An unset optional value means that the machine lacks the service.
void install_maker_devices(Machine& m) {
  const Description& d = m.description();
  m.add_service(0x15, 0xE4, 0x21, "colour map method", [&m, &d] {
    if (uint8_t(m.reg(Reg::DX)) != 0xFF) throw MachineFault("E421h wants DL = FFh");
    if (!d.color_map) return absent(m);
    set_dl(m, *d.color_map);
    answer(m);
  });
  m.add_service(0x15, 0xE4, 0x40, "expanded memory size", [&m, &d] {
    if (!d.bios_ems_kb) return absent(m);
    m.set_reg(Reg::CX, *d.bios_ems_kb);
    answer(m);
  });
  m.add_service(0x15, 0xE4, 0x41, "extended memory size", [&m, &d] {
    if (!d.extended_kb) return absent(m);
    m.set_reg(Reg::CX, *d.extended_kb);
    answer(m);
  });
  m.add_service(0x15, 0xE4, 0x43, "portable floppy drive", [&m, &d] {
    if (!d.portable_floppy) return absent(m);
    // A negative value is a third case: the service exists but reports failure, with carry set and
    // AH = 02h instead of 86h.
    if (*d.portable_floppy < 0) {
      m.set_ah(0x02);
      m.set_return_flag(Machine::kCarry, true);
      return;
    }
    set_dl(m, uint8_t(*d.portable_floppy));
    answer(m);
  });
  m.add_service(0x15, 0xE4, 0x44, "pouch tape", [&m, &d] { d.pouch_tape ? answer(m) : absent(m); });
  m.add_service(0x15, 0xE4, 0x4A, "hard disk type", [&m, &d] {
    if (!d.hd_type) return absent(m);
    m.set_reg(Reg::CX, *d.hd_type);
    answer(m);
  });
  // Registered by AH alone, so AL does not matter here.
  m.add_service(0x15, 0x48, "drive configuration", [&m, &d] {
    if (!d.drive_config) return absent(m);
    set_dl(m, *d.drive_config);
    answer(m);
  });
}

void install_maker_bios(Machine& m) {
  const Description& d = m.description();
  auto slots = std::make_shared<SlotBios>(m, d.slot_bios.sockets, d.slot_bios.slots);
  // The functions are registered even when the slot service is absent, so that a call gets the 86h
  // answer and does not fail the run as not modelled.
  bool present = d.slot_bios_present();
  const char* names[] = {"ROM slot query", "ROM slot scan", "ROM information", "select ROM", "release ROM"};
  for (uint8_t function = 0; function <= 4; ++function)
    m.add_service(0x15, kMakerFunctions, function, names[function], [&m, slots, present] {
      if (!present) {
        m.set_ah(kAbsent);
        m.set_return_flag(Machine::kCarry, true);
        return;
      }
      slots->call();
    });
}

}  // namespace cfgsim
