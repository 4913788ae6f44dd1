# volctl asks the card's volume to take a disk control request: status 0 with a card, 255 without
# builds: cedev volctl
status=0; "$bin/cedev" run "$device" '\Windows\volctl.exe' || status=$?
echo "with the card:    volctl exit status $status"
"$bin/cedev" card "$device" eject 'Storage Card'
status=0; "$bin/cedev" run "$device" '\Windows\volctl.exe' || status=$?
echo "without the card: volctl exit status $status (the device log keeps -1)"
"$bin/cedev" card "$device" insert 'Storage Card'
echo "What the device logged:"
"$bin/cedev" log "$device"
