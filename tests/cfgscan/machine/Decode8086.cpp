// SPDX-License-Identifier: MIT
#include "Decode8086.h"

#include <cstdio>

namespace cfgsim {
namespace {

// How an opcode continues after its first byte.
enum Form : uint8_t {
  kBad,        // not an 8086 opcode
  kPrefix,     // segment override, LOCK, REP
  kNone,       // no further bytes
  kImm8,       // one immediate or displacement byte
  kImm16,      // two bytes
  kFar,        // four bytes: offset and segment
  kModrm,      // ModRM (+ displacement)
  kModrmImm8,  // ModRM, then one byte
  kModrmImm16, // ModRM, then two bytes
  kGroup3,     // F6/F7: TEST takes an immediate, the others do not
};

struct Opcode {
  Form form;
  uint8_t bad_regs;  // ModRM reg values (bit n = reg n) that are not 8086
};

constexpr Opcode op(Form f, uint8_t bad_regs = 0) { return {f, bad_regs}; }

Opcode opcode(uint8_t b) {
  if (b <= 0x3F) {
    switch (b & 7) {
      case 0: case 1: case 2: case 3: return op(kModrm);
      case 4: return op(kImm8);
      case 5: return op(kImm16);
      default:
        if (b == 0x0F) return op(kBad);          // POP CS; later the two-byte map
        if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E) return op(kPrefix);
        return op(kNone);                         // PUSH/POP sreg, DAA, DAS, AAA, AAS
    }
  }
  if (b <= 0x5F) return op(kNone);                // INC, DEC, PUSH, POP r16
  if (b <= 0x6F) return op(kBad);                 // 80186 and later, FS, GS, size prefixes
  if (b <= 0x7F) return op(kImm8);                // Jcc rel8
  switch (b) {
    case 0x80: case 0x82: case 0x83: return op(kModrmImm8);
    case 0x81: return op(kModrmImm16);
    case 0x8C: return op(kModrm, 0xF0);          // MOV r/m, sreg: ES CS SS DS only
    case 0x8D: return op(kModrm);                // LEA (register form checked below)
    case 0x8E: return op(kModrm, 0xF2);          // MOV sreg, r/m: not CS, FS, GS
    case 0x8F: return op(kModrm, 0xFE);          // POP r/m
    case 0x9A: return op(kFar);
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return op(kImm16);
    case 0xA8: return op(kImm8);
    case 0xA9: return op(kImm16);
    case 0xC0: case 0xC1: case 0xC8: case 0xC9: return op(kBad);
    case 0xC2: case 0xCA: return op(kImm16);
    case 0xC3: case 0xCB: case 0xCC: case 0xCE: case 0xCF: return op(kNone);
    case 0xC4: case 0xC5: return op(kModrm);
    case 0xC6: return op(kModrmImm8, 0xFE);
    case 0xC7: return op(kModrmImm16, 0xFE);
    case 0xCD: return op(kImm8);
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return op(kModrm, 0x40);
    case 0xD4: case 0xD5: return op(kImm8);
    case 0xD6: return op(kBad);
    case 0xD7: return op(kNone);
    case 0xE0: case 0xE1: case 0xE2: case 0xE3:
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: case 0xEB: return op(kImm8);
    case 0xE8: case 0xE9: return op(kImm16);
    case 0xEA: return op(kFar);
    case 0xF0: case 0xF2: case 0xF3: return op(kPrefix);
    case 0xF1: return op(kBad);
    case 0xF6: case 0xF7: return op(kGroup3, 0x02);
    case 0xFE: return op(kModrm, 0xFC);
    case 0xFF: return op(kModrm, 0x80);
    default: break;
  }
  if (b >= 0x84 && b <= 0x8B) return op(kModrm);
  if (b >= 0x90 && b <= 0x9F) return op(kNone);
  if (b >= 0xA4 && b <= 0xAF) return op(kNone);
  if (b >= 0xB0 && b <= 0xB7) return op(kImm8);
  if (b >= 0xB8 && b <= 0xBF) return op(kImm16);
  if (b >= 0xD8 && b <= 0xDF) return op(kModrm); // 8087 escapes, accepted as a whole
  if (b >= 0xEC && b <= 0xEF) return op(kNone);
  if (b >= 0xF4) return op(kNone);               // HLT CMC CLC STC CLI STI CLD STD
  return op(kBad);
}

// Bytes of ModRM plus displacement.
int modrm_length(uint8_t modrm) {
  int mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return 1;
  if (mod == 1) return 2;
  if (mod == 2) return 3;
  return rm == 6 ? 3 : 1;
}

std::string hex_byte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", b);
  return text;
}

}  // namespace

Decoded decode_8086(const uint8_t* code, size_t available) {
  Decoded d;
  size_t at = 0;
  auto need = [&](size_t n) { return at + n <= available; };
  for (int prefixes = 0;; ++prefixes) {
    if (!need(1)) { d.valid = false; d.problem = "instruction runs past the block"; return d; }
    uint8_t b = code[at];
    Opcode o = opcode(b);
    if (o.form != kPrefix) break;
    if (prefixes == 4) { d.valid = false; d.problem = "too many prefixes"; d.length = int(at + 1); return d; }
    ++at;
  }
  uint8_t b = code[at++];
  Opcode o = opcode(b);
  size_t rest = 0;
  switch (o.form) {
    case kBad:
      d.valid = false;
      d.problem = "opcode " + hex_byte(b) + " is not an 8086 instruction";
      d.length = int(at);
      return d;
    case kNone: rest = 0; break;
    case kImm8: rest = 1; break;
    case kImm16: rest = 2; break;
    case kFar: rest = 4; break;
    case kModrm: case kModrmImm8: case kModrmImm16: case kGroup3: {
      if (!need(1)) { d.valid = false; d.problem = "ModRM runs past the block"; return d; }
      uint8_t modrm = code[at];
      int reg = (modrm >> 3) & 7;
      if (o.bad_regs & (1 << reg)) {
        d.valid = false;
        d.problem = "opcode " + hex_byte(b) + " /" + std::to_string(reg) + " is not an 8086 instruction";
      }
      if (b == 0x8D && (modrm >> 6) == 3) { d.valid = false; d.problem = "LEA of a register"; }
      rest = size_t(modrm_length(modrm));
      if (o.form == kModrmImm8) rest += 1;
      if (o.form == kModrmImm16) rest += 2;
      if (o.form == kGroup3 && reg == 0) rest += (b == 0xF6) ? 1 : 2;
      break;
    }
    case kPrefix: break;  // not reached
  }
  at += rest;
  d.length = int(at);
  if (at > available) { d.valid = false; d.problem = "instruction runs past the block"; }
  return d;
}

}  // namespace cfgsim
