# The installer's interface texts and skin, packed into Kelbrin.rdb on the card
# builds: rdb sample_content
mkdir -p "$card/Kelbrin"
cp "$build/content/480x272/Kelbrin.rdb" "$card/Kelbrin/"
cp "$src"/assets/languages/klb_*.xml "$src/assets/skins/480x272/klb_PND.skn" "$card/Kelbrin/"
"$bin/rdb" list "$card/Kelbrin/Kelbrin.rdb" | head -12
for lang in english french czech; do
  printf '%-8s %s\n' "$lang:" "$("$bin/rdb" get "$card/Kelbrin/Kelbrin.rdb" "klb_$lang.xml" KLB_UP_PANEL_TEXT_STRING)"
done
