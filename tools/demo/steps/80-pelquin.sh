# Pelquin, on the desktop, fills a device's card through the device link and starts Kelbrin there
# builds: cedev pelquin rapi kelbrin samplecard externapi sample_content
pdevice=$out/pelquin-device
pcard=$pdevice/cards/'Storage Card'
phome=$out/pelquin-home
pdata=$out/pelquin-data
"$bin/cedev" new "$pdevice" >/dev/null
"$bin/samplecard" "$pcard" -q --voices EN
"$bin/samplecard" "$pdata/RESTORE/SD-CARD" -q --voices EN,FR,GE --rondel
mkdir -p "$phome/SendTo"
cp -r "$bin/resources" "$bin/librapi.so" "$phome/"
echo "The device's card holds an older product card (English voice only); the caller has put the"
echo "new content (English, French and German voices, the GPS utility) in $pdata."
pstatus=0
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "Pelquin shows its progress form on the display."
  RAPI_DEVICE="$pdevice" PELQUIN_HOME="$phome" PELQUIN_UI_LOG="$out/pelquin-transcript.txt" \
    "$bin/pelquin" /DEVICE PND /PATCHBIN /DYNAMICPATH "${pdata//\//\\}\\" || pstatus=$?
else
  echo "No display: Pelquin's forms are answered by an empty script (the progress form runs through)."
  : >"$out/pelquin-script.txt"
  RAPI_DEVICE="$pdevice" PELQUIN_HOME="$phome" PELQUIN_UI="script:$out/pelquin-script.txt" \
    PELQUIN_UI_LOG="$out/pelquin-transcript.txt" CEDEV_DISPLAY=headless \
    "$bin/pelquin" /DEVICE PND /PATCHBIN /DYNAMICPATH "${pdata//\//\\}\\" || pstatus=$?
fi
echo "pelquin /DEVICE PND /PATCHBIN /DYNAMICPATH ...: status $pstatus (8: the navigation device is done)"
echo "What the forms showed:"
sed 's/^/  /' "$out/pelquin-transcript.txt"
same=0 differ=0
while IFS= read -r f; do
  if cmp -s "$pdata/RESTORE/SD-CARD/$f" "$pcard/$f"; then same=$((same + 1)); else differ=$((differ + 1)); fi
done < <(cd "$pdata/RESTORE/SD-CARD" && find . -type f | sed 's|^\./||')
echo "The card now holds the new content: $same files identical to their sources, $differ different."
echo "Kelbrin, started by Pelquin in patch mode, installed onto the device:"
(cd "$pdevice/root" && find 'Program Files' DiskOnChip -type f | sort | sed 's/^/  /')
echo "The device log (the link's connection around Kelbrin's run):"
"$bin/cedev" log "$pdevice" | sed 's/^/  /'
