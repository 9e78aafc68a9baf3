#!/bin/busybox sh
# First process of the test machine: loads the printer drivers, makes the
# USB printer gadget, runs the cases, and powers the machine off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc none /proc
mount -t sysfs none /sys
mount -t devtmpfs none /dev 2>/dev/null

say() { echo "@@ - $*"; }

for module in $(cat /modules/order); do
  insmod "/modules/$module.ko" || say "error insmod $module"
done
mount -t configfs none /sys/kernel/config

# A printer gadget on the dummy controller; usblp binds to it as to a
# real USB printer. One receive buffer only, so that a gadget side that
# stops reading stalls the host's next write at once.
gadget=/sys/kernel/config/usb_gadget/tev
mkdir "$gadget"
echo 0x0525 >"$gadget/idVendor"
echo 0xa4a8 >"$gadget/idProduct"
mkdir "$gadget/strings/0x409"
echo TEV >"$gadget/strings/0x409/manufacturer"
echo "Test printer" >"$gadget/strings/0x409/product"
mkdir "$gadget/functions/printer.lp"
echo "MFG:TEV;MDL:Test printer;CMD:PCL;CLS:PRINTER;" \
  >"$gadget/functions/printer.lp/pnp_string"
echo 1 >"$gadget/functions/printer.lp/q_len"
mkdir "$gadget/configs/c.1"
ln -s "$gadget/functions/printer.lp" "$gadget/configs/c.1/"
ls /sys/class/udc >/dev/null 2>&1 && udc=$(ls /sys/class/udc | head -n 1)
echo "${udc:-dummy_udc.0}" >"$gadget/UDC" || say "error binding the gadget"

# A machine without a parallel port (arm64's) gets no lp driver.
devices="/dev/usb/lp0 /dev/g_printer0"
[ -e /modules/lp.ko ] && devices="/dev/lp0 $devices"
tries=0
while [ $tries -lt 100 ]; do
  present=yes
  for device in $devices; do [ -e "$device" ] || present=no; done
  [ $present = yes ] && break
  sleep 0.1
  tries=$((tries + 1))
done
for device in $devices /dev/ttyS1; do
  [ -e "$device" ] || say "error missing $device"
done
dmesg | grep -E 'parport0|lp0|usblp|ttyS1|g_printer|printer' |
  while read -r line; do say "dmesg $line"; done

/bin/vm_guest /cases "$gadget/UDC"

# A listing on a kernel without getxattrat: dosdir reads each stored DOS
# attribute value through its directory's descriptor in /proc/self/fd. On
# ext2 over a loop device, as tmpfs keeps no user attributes before 6.6.
truncate -s 2M /tmp/ext2.img
mke2fs -F /tmp/ext2.img >/dev/null 2>/tmp/mke2fs.err ||
  say "error mke2fs $(cat /tmp/mke2fs.err)"
if mount -o loop /tmp/ext2.img /mnt 2>/tmp/mount.err; then
  echo x >/mnt/kept.txt
  echo x >/mnt/plain.txt
  (cd /mnt && /bin/dosattrib -A KEPT.TXT >/dev/null) ||
    say "error dosattrib -A KEPT.TXT"
  (cd /mnt && /bin/dosdir '*.TXT' >/tmp/listing)
  echo "@@ listing exit $?"
  while read -r name size day time attributes; do
    echo "@@ listing $name $attributes"
  done </tmp/listing
  umount /mnt
else
  say "error mount $(cat /tmp/mount.err) $(dmesg | tail -n 3)"
fi
say "done"
sync
reboot -f
