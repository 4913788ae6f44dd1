# A sample navigation device (480x272) with a storage card
# builds: cedev volctl externapi
device=$out/device
card=$device/cards/'Storage Card'
"$bin/cedev" new "$device"
ls "$device" "$device/root" "$device/root/Windows"
