# SPDX-License-Identifier: MIT
# Host side of the qemu harness: the stock Debian kernel with its floppy driver
# boots under software emulation with one or two floppy drives backed by image
# files, runs a guest scenario and powers off. Sourced by tests/qemu/run-cases
# and scripts/bench.
#
#   qemu_prepare              kernel, the guest's programs and the shared initramfs
#   qemu_boot DIR A B [QEMU-ARGS]
#                             boots with DIR/root added to the initramfs;
#                             A and B: "FILE", "FILE,ro" (write-protected),
#                             "empty" (drive without medium) or "" (no drive);
#                             QEMU-ARGS: further devices (a virtio disk, say);
#                             the guest's result lines end up in DIR/results

qemu_src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
qemu_repo=$(cd "$qemu_src/../.." && pwd)
qemu_build=${DISKWRIGHT_QEMU_BUILD:-$qemu_repo/build/qemu}
qemu_static=$qemu_build/static
qemu_timeout=${DISKWRIGHT_QEMU_TIMEOUT:-240}

qemu_log() { echo "qemu: $*" >&2; }

# The programs the guest runs: dwtime (timing and peak memory), dwstale
# (unwritten sectors in the page cache), dwfg (a command with the signal
# dispositions of a foreground job) and dwyes (an answer typed on a terminal),
# linked statically; and diskwright, with every library linked in except the C
# library and libudev (Debian ships no static libudev), which the initramfs
# carries beside it.
qemu_build_static() {
  mkdir -p "$qemu_static/bin"
  local tool
  for tool in dwtime dwstale dwfg dwyes; do
    gcc -O2 -static -Wall -Wextra -Werror -o "$qemu_static/bin/$tool" "$qemu_src/$tool.c" || return 1
  done
  cmake -S "$qemu_repo" -B "$qemu_static/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" -DBZIP2_LIBRARY_RELEASE="$(gcc -print-file-name=libbz2.a)" \
    -DDISKWRIGHT_ACL_LIBRARY="$(gcc -print-file-name=libacl.a)" \
    -DDISKWRIGHT_NETTLE_LIBRARY="$(gcc -print-file-name=libnettle.a)" -DDISKWRIGHT_BIN_DIR="$qemu_static/bin" >/dev/null || return 1
  cmake --build "$qemu_static/cmake" --target diskwright >/dev/null || return 1
  local other
  other=$(readelf -d "$qemu_static/bin/diskwright" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -vxE 'libc\.so\.6|libm\.so\.6|libudev\.so\.1|ld-linux-x86-64\.so\.2')
  [ -z "$other" ] || { qemu_log "diskwright needs more than the C library and libudev: $other"; return 1; }
}

# Copies a dynamically linked host program and the libraries it loads.
qemu_copy_program() {
  local program=$1 stage=$2 lib
  install -D -m 755 "$program" "$stage/usr/local/bin/$(basename "$program")"
  for lib in $(ldd "$program" | grep -oE '/[^ ]+'); do
    [ -e "$stage$lib" ] || install -D -m 755 "$(readlink -f "$lib")" "$stage$lib"
  done
}

qemu_kernel_image() {
  local dir=$qemu_build/kernel/current
  if [ -s "$dir/vmlinux" ]; then echo "$dir/vmlinux"; else echo "$dir/vmlinuz"; fi
}

# The part of the initramfs every boot shares: busybox, the floppy driver, the
# virtio and USB storage modules, the guest scripts, our programs, and
# coreutils dd and bzip2 (the tools the benchmark compares against).
qemu_base_initramfs() {
  local stage
  stage=$(mktemp -d "$qemu_build/base-root.XXXXXX") && chmod 755 "$stage"
  mkdir -p "$stage"/{bin,dev,proc,sys,tmp,in,usr/local/bin}
  cp /bin/busybox "$stage/bin/busybox"
  cp "$qemu_build/kernel/current/floppy.ko" "$stage/floppy.ko"
  cp -r "$qemu_build/kernel/current/virtio" "$stage/virtio"
  cp -r "$qemu_build/kernel/current/usb" "$stage/usb"
  install -m 755 "$qemu_src/guest/init" "$stage/init"
  cp "$qemu_src/guest/dwq.sh" "$stage/dwq.sh"
  install -m 755 "$qemu_static/bin/dwtime" "$qemu_static/bin/dwstale" "$qemu_static/bin/dwfg" "$qemu_static/bin/dwyes" \
    "$stage/usr/local/bin/"
  [ -x "$qemu_static/bin/diskwright" ] && qemu_copy_program "$qemu_static/bin/diskwright" "$stage"
  qemu_copy_program "$(command -v dd)" "$stage"
  qemu_copy_program "$(command -v bzip2)" "$stage"
  local out=$qemu_build/base.cpio.gz
  (cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$out.$$"
  rm -rf "$stage"
  # Each boot appends its own archive; the kernel finds it after zero padding.
  truncate -s $(( ($(stat -c %s "$out.$$") + 511) / 512 * 512 )) "$out.$$"
  mv "$out.$$" "$out"   # boots of another run may be reading the old one
}

qemu_prepare() {
  mkdir -p "$qemu_build"
  if [ ! -s "$qemu_build/kernel/current/floppy.ko" ] || [ ! -s "$qemu_build/kernel/current/virtio/virtio_blk.ko" ] ||
    [ ! -s "$qemu_build/kernel/current/usb/order" ]; then
    ROOT=$qemu_repo "$qemu_src/fetch-kernel" || return 1
  fi
  command -v qemu-system-x86_64 >/dev/null || { qemu_log "qemu-system-x86_64 missing (scripts/setup)"; return 1; }
  command -v busybox >/dev/null || { qemu_log "busybox missing (scripts/setup)"; return 1; }
  qemu_build_static || { qemu_log "static build failed"; return 1; }
  qemu_base_initramfs
}

qemu_drive_args() {
  local index=$1 drive=$2
  case "$drive" in
    "") ;;
    empty) echo "-drive if=floppy,index=$index" ;;
    *,ro) echo "-drive if=floppy,index=$index,format=raw,readonly=on,file=${drive%,ro}" ;;
    *) echo "-drive if=floppy,index=$index,format=raw,file=$drive" ;;
  esac
}

# qemu_boot DIR A B: the guest runs DIR/root/scenario; 0 when it reached its end.
qemu_boot() {
  local dir=$1 a=$2 b=$3 extra=${4:-}
  (cd "$dir/root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$dir/extra.cpio"
  cat "$qemu_build/base.cpio.gz" "$dir/extra.cpio" >"$dir/initrd"
  rm -f "$dir/extra.cpio" "$dir/console.log" "$dir/results"
  # shellcheck disable=SC2046
  timeout "$qemu_timeout" qemu-system-x86_64 -machine pc -accel tcg -m 384 -nodefaults -no-reboot \
    -display none -monitor none -serial "file:$dir/console.log" \
    -kernel "$(qemu_kernel_image)" -initrd "$dir/initrd" \
    -append "console=ttyS0 loglevel=3 panic=-1" \
    $(qemu_drive_args 0 "$a") $(qemu_drive_args 1 "$b") $extra >"$dir/qemu.log" 2>&1
  local rc=$?
  rm -f "$dir/initrd"
  tr -d '\r' <"$dir/console.log" | sed -n 's/^DWQ: //p' >"$dir/results"
  if ! grep -qx end "$dir/results"; then
    qemu_log "$dir: the guest did not finish (qemu exit $rc); see $dir/console.log"
    return 1
  fi
  return 0
}
