# Kelbrin installs a sample product card unattended (/INSTALL), then shows what landed where
# builds: cedev kelbrin samplecard externapi sample_content
kdevice=$out/kelbrin-device
kcard=$kdevice/cards/'Storage Card'
"$bin/cedev" new "$kdevice" >/dev/null
"$bin/samplecard" "$kcard" --voices EN,FR,GE --rondel --update '5' --demo '5'
echo "A 480x272 device (model 5) with a product card: $(find "$kcard" -type f | wc -l) files,"
echo "an update package for model 5 and demonstration data. Running Kelbrin.exe /INSTALL ..."
status=0
CEDEV_DISPLAY=headless "$bin/cedev" run "$kdevice" '\Storage Card\Kelbrin\Kelbrin.exe' /INSTALL || status=$?
echo "Kelbrin exit status: $status"
echo
echo "Files on the device (root/ is the device's \\):"
(cd "$kdevice/root" && find 'Program Files' DiskOnChip 'Orv Data' Windows -type f \
  ! -name volctl.exe ! -name wceload.exe ! -name EXTERNAPI.DLL | sort | sed 's/^/  /')
echo "Start-menu shortcut: $(cat "$kdevice/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk")"
echo "PREFS.BIN: $(stat -c %s "$kdevice/root/Program Files/Orvanta/Navigation/PREFS.BIN") bytes"
echo
echo "Registry values the install wrote:"
"$bin/cedev" reg "$kdevice" | grep -B1 '^"' | grep -v '^--' | sed 's/^/  /'
echo
echo "The device log (program starts, device-library calls, the restart request):"
"$bin/cedev" log "$kdevice" | sed 's/^/  /'
