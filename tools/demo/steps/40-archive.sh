# A package archive of the language files, listed and unpacked again
# builds: zdb
"$bin/zdb" create "$card/Kelbrin/languages.zdb" "$src/assets/languages"
"$bin/zdb" list "$card/Kelbrin/languages.zdb"
"$bin/zdb" extract "$card/Kelbrin/languages.zdb" "$out/unpacked"
diff -r "$src/assets/languages" "$out/unpacked" && echo "the unpacked tree is identical to its source"
