# SPDX-License-Identifier: MIT
# Helpers of the guest scenarios. Result lines on the console:
#   DWQ: NAME exit CODE          exit status of a command run by dwq_run
#   DWQ: NAME err TEXT           one line of its standard error
#   DWQ: NAME file SIZE SHA256   an output file (then removed to save memory)
#   DWQ: NAME nofile             no such output file
#   DWQ: NAME text LINE          one line of a small text file (dwq_text)
#   DWQ: NAME time SECONDS PEAK_KB EXIT   one timed run (dwq_time)

dwq() { echo "DWQ: $*"; }

# dwq_virtio [DISK]: loads the virtio block driver and waits for its disk
# (/dev/vda unless named).
dwq_virtio() {
  local m i
  for m in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk; do
    insmod /virtio/$m.ko || { dwq "virtio insmod-failed $m"; return 1; }
  done
  for i in 1 2 3 4 5 6 7 8 9 10; do
    [ -b "${1:-/dev/vda}" ] && return 0
    sleep 1
  done
  dwq "virtio no-disk"
  return 1
}

# dwq_usb COUNT: loads the xHCI, USB mass storage and SCSI disk drivers and
# waits until COUNT SCSI disks (/dev/sda, ...) have appeared.
dwq_usb() {
  local m i
  for m in $(cat /usb/order); do
    insmod /usb/$m.ko || { dwq "usb insmod-failed $m"; return 1; }
  done
  for i in $(seq 1 40); do
    [ "$(ls /dev | grep -c '^sd[a-z]$')" -ge "$1" ] && return 0
    sleep 0.5
  done
  dwq "usb disks $(ls /sys/block | grep '^sd' | tr '\n' ' ')"
  return 1
}

# dwq_usb_disk SERIAL: the device of the USB disk whose USB serial number is SERIAL.
dwq_usb_disk() {
  local disk path
  for disk in /sys/block/sd*; do
    path=$(readlink -f "$disk/device")
    while [ "$path" != / ]; do
      if [ -f "$path/serial" ] && [ -f "$path/idVendor" ]; then
        [ "$(cat "$path/serial")" = "$1" ] && { echo "/dev/${disk##*/}"; return 0; }
        break
      fi
      path=${path%/*}
    done
  done
  return 1
}

# dwq_run NAME PROGRAM [ARGS...]: runs a command without a terminal on stdin.
dwq_run() {
  local name=$1
  shift
  "$@" </dev/null >/tmp/$name.out 2>/tmp/$name.err
  dwq_report "$name" $?
}

# dwq_report NAME STATUS: the exit status and standard error of a finished run.
dwq_report() {
  dwq "$1 exit $2"
  tr '\r' '\n' </tmp/$1.err | while IFS= read -r line; do
    [ -n "$line" ] && dwq "$1 err $line"
  done
  rm -f /tmp/$1.out /tmp/$1.err
}

# dwq_interrupt NAME SIGNAL PROGRAM [ARGS...]: like dwq_run, with SIGNAL (INT
# for a Ctrl-C, TERM, HUP) sent while the program is busy with the drive (a
# whole disk takes about 2 s). It runs with a foreground job's signals: the
# shell would start it with SIGINT ignored.
dwq_interrupt() {
  local name=$1 signal=$2 pid
  shift 2
  dwfg "$@" </dev/null >/tmp/$name.out 2>/tmp/$name.err &
  pid=$!
  sleep 1
  kill -"$signal" "$pid"
  wait "$pid"
  dwq_report "$name" $?
}

# dwq_busy NAME FIRST SECOND [/b]: diskwright writes FIRST to the floppy and,
# while it holds the drive, a second diskwright tries to write SECOND; the
# second is reported as NAME-2.
dwq_busy() {
  local name=$1 first=$2 second=$3 pid
  shift 3
  diskwright /w "$first" /f "$@" </dev/null >/tmp/$name.out 2>/tmp/$name.err &
  pid=$!
  sleep 1
  diskwright /w "$second" /f "$@" </dev/null >/tmp/$name-2.out 2>/tmp/$name-2.err
  dwq_report "$name-2" $?
  wait "$pid"
  dwq_report "$name" $?
}

# dwq_file NAME PATH: reports size and SHA-256 of an output file.
dwq_file() {
  if [ -f "$2" ]; then
    local size sum
    size=$(stat -c %s "$2")
    sum=$(sha256sum "$2" | cut -d' ' -f1)
    dwq "$1 file $size $sum"
    rm -f "$2"
  else
    dwq "$1 nofile"
  fi
}

# dwq_text NAME PATH: reports each line of a small text file (a map).
dwq_text() {
  [ -f "$2" ] || { dwq "$1 nofile"; return; }
  while IFS= read -r line; do dwq "$1 text $line"; done <"$2"
}

# dwq_time NAME PROGRAM [ARGS...]: one timed run (wall-clock seconds, peak memory).
dwq_time() {
  local name=$1
  shift
  rm -f /tmp/time.out
  dwtime /tmp/time.out "$@" </dev/null >/dev/null 2>/tmp/time.err
  dwq "$name time $(cat /tmp/time.out)"
}
