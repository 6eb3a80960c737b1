#!/bin/bash
# SPDX-License-Identifier: MIT
# cfgscan.exe: its code section holds 8086 (and 8087) instructions only, as
# NASM's own disassembler reads them, and the file stays below 8 KiB.
#   check_image.sh EXE MAP
#   check_image.sh --self-test     shows that the check refuses later code
set -euo pipefail
if [ "${1:-}" = --self-test ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  # shl ax,4; push 1; pusha; movzx ax,al; inc eax; enter; imul ax,ax,3; salc
  printf '\xc1\xe0\x04\x6a\x01\x60\x0f\xb6\xc0\x66\x40\xc8\x00\x00\x00\x6b\xc0\x03\xd6' > "$tmp/bad.exe"
  printf -- '-- Sections (summary) --\n 0 0 13 00000013 progbits code\n 0 13 13 0 progbits data\n 0 13 13 0 progbits work\n' > "$tmp/bad.map"
  out=$(bash "$0" "$tmp/bad.exe" "$tmp/bad.map" 2>&1) && { echo "the check passed 80186 and 80386 code"; exit 1; }
  found=$(grep -c '<-' <<< "$out")
  [ "$found" -eq 8 ] || { echo "the check found $found of 8 bad instructions:"; echo "$out"; exit 1; }
  echo "the check refuses each of 8 later instructions"
  exit 0
fi
exe=$1 map=$2
limit=${CFGSCAN_SIZE_LIMIT:-8191}

section() {  # start and length of a section, from the map's summary
  awk -v name="$1" '/^-- Sections \(summary\)/ { s = 1; next } /^-- / { s = 0 }
                    s && $6 == name { print $2, $4; exit }' "$map"
}
read -r code_start code_length < <(section code)
read -r _ data_length < <(section data)
read -r _ work_length < <(section work)
[ -n "$code_start" ] || { echo "no code section in $map"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tail -c +$((16#$code_start + 1)) "$exe" | head -c $((16#$code_length)) > "$tmp/code.bin"
ndisasm -b 16 "$tmp/code.bin" > "$tmp/code.lst"

allowed=" aaa aad aam aas adc add and call cbw clc cld cli cmc cmp cmpsb cmpsw cwd daa das
 dec div hlt idiv imul in inc int into iret ja jc jcxz jg jl jmp jna jnc jng jnl jno jnp jns
 jnz jo jp js jz lahf lds lea les lock lodsb lodsw loop loope loopne mov movsb movsw mul neg
 nop not or out pop popf push pushf rcl rcr rep repe repne ret retf rol ror sahf sar sbb
 scasb scasw shl shr stc std sti stosb stosw sub test wait xchg xlatb xor
 fninit fnstcw fstcw finit fldcw fnstsw fstsw fwait fnclex fclex "

bad=$(awk -v allowed="$(echo $allowed)" '
  BEGIN { allowed = " " allowed " " }
  {
    mnemonic = $3; operands = $4
    for (i = 5; i <= NF; i++) operands = operands " " $i
    why = ""
    if (index(allowed, " " mnemonic " ") == 0) why = "not an 8086 instruction"
    else if (operands ~ /(^|[^a-z])(e[abcd]x|e[sd]i|e[bs]p|fs|gs|dword|o32|a32)([^a-z]|$)/) why = "386 operand"
    else if (mnemonic == "push" && operands !~ /^([cdes]s|[abcd]x|[sd]i|[bs]p|word \[)/) why = "push of an immediate"
    else if (mnemonic ~ /^(shl|shr|sar|rol|ror|rcl|rcr)$/ && operands !~ /,(1|cl)$/) why = "shift count other than 1 or CL"
    else if (mnemonic == "imul" && operands ~ /,/) why = "imul with an immediate"
    if (why != "") print $0 "    <- " why
  }' "$tmp/code.lst")
if [ -n "$bad" ]; then
  echo "cfgscan.exe uses instructions an 8086 does not have:"
  echo "$bad"
  exit 1
fi

size=$(stat -c %s "$exe")
echo "cfgscan.exe: $size bytes (code $((16#$code_length)), data $((16#$data_length)); not stored: ROM slot work area $((16#$work_length)); limit $limit)"
echo "cfgscan.exe: $(wc -l < "$tmp/code.lst") instructions checked, all 8086"
if [ "$size" -gt "$limit" ]; then
  echo "cfgscan.exe has grown past $limit bytes"
  exit 1
fi
