# The widgets, styled by the sample skin, and the built-in fonts and images
# builds: gallery bankview
screens=$out/screens
mkdir -p "$screens"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && "${CEDEV_DISPLAY:-sdl}" == sdl ]]; then
  echo "An SDL window shows the gallery; close it to go on."
  CEDEV_DISPLAY=sdl "$bin/gallery" || true
else
  CEDEV_DISPLAY=headless CEDEV_INPUT="$src/tools/gallery/scripts/states.txt" CEDEV_SCREENSHOTS="$screens" "$bin/gallery"
  echo "No display: a scripted run wrote these screens to $screens:"
  ls "$screens"
fi
"$bin/bankview" "$screens" >/dev/null
echo "Every glyph and image of the built-in banks: $screens/fonts.png, $screens/images.png"
