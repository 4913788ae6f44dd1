#!/usr/bin/env bash
# pelquin installs in the user's language: French from the locale, German
# from the /IHMLanguage switch over a French locale, on every form and in the
# message boxes. Checked from the transcript, and the install from the device.
source "$(dirname "$0")/lib.sh" "$1"

new_home
blob "$home/Nuvexa.exe" 3000
blob "$home/uninstallOrv.exe" 3000
mkdir -p "$home/SpeechPDA"
for f in FR EN GE Speech Sound; do blob "$home/SpeechPDA/$f.zdb" 7000; done
install='root/Program Files/Orvanta/Navigation'
# The whole Pocket PC install with the voice chosen first.
script=$'press NEXT\npress NEXT'

new_device
product_card
run_pelquin LC_ALL=fr_FR.UTF-8 /PATCHBIN <<<"$script"
expect_status 4
shown $'^form\twelcome\tNuvexa pour Pocket PC$'
shown $'^control\twelcome\tNEXT\tbutton\t.*\tSuivant$'
shown $'^form\tvoice\tChoisissez les voix à installer$'
shown $'^text\tvoice\tDEFAULT_VOICE\tVoix par défaut\xc2\xa0:\xc2\xa0'  # with no-break spaces
shown $'^form\tprogress\tCopie vers l\'appareil$'
shown $'^control\tprogress\tCANCEL\tbutton\t.*\tAnnuler$'
same "$home/Nuvexa.exe" "$device/$install/Nuvexa.exe"

new_device
product_card
run_pelquin LC_ALL=fr_FR.UTF-8 /IHMLanguage 1031 /PATCHBIN <<<"$script"
expect_status 4
shown $'^form\twelcome\tNuvexa für Pocket PC$'
shown $'^control\twelcome\tNEXT\tbutton\t.*\tWeiter$'
shown $'^form\tvoice\tWählen Sie die Stimmen aus$'
shown $'^text\tvoice\tDEFAULT_VOICE\tStandardstimme:\xc2\xa0'
shown $'^form\tprogress\tKopieren auf das Gerät$'
not_shown $'\t(Suivant|Annuler|Next|Cancel)$'
same "$home/Nuvexa.exe" "$device/$install/Nuvexa.exe"

# The message boxes speak it too: no device answers.
run_pelquin RAPI_DEVICE= LC_ALL=fr_FR.UTF-8 /IHMLanguage 1031 /PATCHBIN <<<'answer cancel'
expect_status 0
shown $'^message\tstop\tretry-cancel\tKein Gerät gefunden\tKein Gerät antwortet\\. '
run_pelquin RAPI_DEVICE= LC_ALL=fr_FR.UTF-8 /PATCHBIN <<<'answer cancel'
expect_status 0
shown $'^message\tstop\tretry-cancel\tAucun appareil trouvé\tAucun appareil ne répond\\. '
echo "languages: ok"
