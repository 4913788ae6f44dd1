# Kelbrin installs a sample product card through its wizard, then shows what landed where
# builds: cedev kelbrin samplecard externapi sample_content
kdevice=$out/kelbrin-device
kcard=$kdevice/cards/'Storage Card'
"$bin/cedev" new "$kdevice" >/dev/null
"$bin/samplecard" "$kcard" --voices EN,FR,GE --rondel --update '5' --demo '5'
# A text-to-speech engine on the device: the voice list offers its voices.
mkdir -p "$kdevice/root/Orv Data/TTS" && : >"$kdevice/root/Orv Data/TTS/voices.txt"
echo "A 480x272 device (model 5) with a product card: $(find "$kcard" -type f | wc -l) files,"
echo "an update package for model 5 and demonstration data; the device speaks by text-to-speech."
status=0
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && "${CEDEV_DISPLAY:-sdl}" == sdl ]]; then
  echo "The wizard shows in an SDL window: answer its pages (the mouse is the stylus)."
  CEDEV_DISPLAY=sdl "$bin/cedev" run "$kdevice" '\Storage Card\Kelbrin\Kelbrin.exe' || status=$?
else
  kscreens=$out/kelbrin-screens
  mkdir -p "$kscreens"
  echo "No display: a script answers the wizard's pages (a text-to-speech voice, the volume tested,"
  echo "miles for distances), headless."
  CEDEV_DISPLAY=headless CEDEV_INPUT="$src/tools/demo/kelbrin-wizard.txt" CEDEV_SCREENSHOTS="$kscreens" \
    CEDEV_AUDIO_OUT="$out/kelbrin-voice-test.wav" \
    "$bin/cedev" run "$kdevice" '\Storage Card\Kelbrin\Kelbrin.exe' || status=$?
  echo "A PNG of every page it answered (the progress pages pass too quickly here) in $kscreens:"
  ls "$kscreens" | sed 's/^/  /'
  echo "The voice page's test sample as it played: $out/kelbrin-voice-test.wav"
fi
echo "Kelbrin exit status: $status"
echo
echo "Files on the device (root/ is the device's \\):"
(cd "$kdevice/root" && find 'Program Files' DiskOnChip 'Orv Data' Windows -type f \
  ! -name volctl.exe ! -name wceload.exe ! -name EXTERNAPI.DLL | sort | sed 's/^/  /')
if [[ -f "$kdevice/root/Program Files/Orvanta/Navigation/PREFS.BIN" ]]; then
  echo "Start-menu shortcut: $(cat "$kdevice/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk")"
  echo "PREFS.BIN: $(stat -c %s "$kdevice/root/Program Files/Orvanta/Navigation/PREFS.BIN") bytes"
fi
echo
echo "Registry values the install wrote:"
"$bin/cedev" reg "$kdevice" | grep -B1 '^"' | grep -v '^--' | sed 's/^/  /'
echo
echo "The device log (program starts, device-library calls, clock and volume, the restart request):"
"$bin/cedev" log "$kdevice" | sed 's/^/  /'
