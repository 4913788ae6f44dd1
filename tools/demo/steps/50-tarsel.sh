# Points of interest with Tarsel: a POI file, an import, a listing, a GeoJSON export and a packed copy
# builds: tarsel_command
pois=$out/landmarks.ppi
"$bin/tarsel" create "$pois"
"$bin/tarsel" create-type "$pois" --name Sights Landmarks --label Landmarks --user --icon "$src/assets/poi/landmark.png"
"$bin/tarsel" import "$pois" Landmarks "$src/assets/poi/landmarks.csv"
"$bin/tarsel" info "$pois"
"$bin/tarsel" list "$pois" Landmarks
"$bin/tarsel" export "$pois" Landmarks "$out/landmarks.geojson" --format geojson
"$bin/tarsel" pack "$pois" "$out/landmarks-packed.ppi"
echo "packed copy: $("$bin/tarsel" list "$out/landmarks-packed.ppi" Landmarks | wc -l) POIs; GeoJSON in $out/landmarks.geojson"
