/*
 * Turns the installer's narrow texts into UTF-8 for the platform forms. Language texts are mapped
 * through the installer character set one byte at a time, while file paths use the narrow-to-wide
 * conversion. DescribeForm and ShowMessage combine a spec with the current language's texts and
 * pass the result to the backend, choosing the Retry and Cancel captions by language.
 */
#include "pelquin/form_texts.h"

#include "localisation/installer_charset.h"
#include "localisation/language_ids.h"

namespace pelquin {

std::string InstallerTextToUtf8(const fw::CNarrowString& text) {
  std::u16string wide;
  wide.reserve(static_cast<size_t>(text.Length()));
  // Each byte maps to one UTF-16 unit; the cast keeps bytes above 127 from turning negative before
  // the lookup.
  for (char c : text.View()) wide += fw::InstallerCharToUnicode(static_cast<uint8_t>(c));
  return fw::WideToUtf8(std::u16string_view(wide));
}

// Paths are not language texts, so they do not go through the installer character set.
std::string PathToUtf8(const fw::CNarrowString& path) {
  return fw::WideToUtf8(fw::NarrowToWide(path));
}

std::string InterfaceText(fw::CLanguageManager& languages, const char* key) {
  return InstallerTextToUtf8(languages.Text(key));
}

platform::FormDescription DescribeForm(const FormSpec& spec, fw::CLanguageManager& languages) {
  platform::FormDescription form;
  form.name = spec.name;
  form.caption = InterfaceText(languages, spec.caption_key);
  form.width = spec.width;
  form.height = spec.height;
  form.close_box = spec.close_box;
  form.cancel_control = spec.cancel_control;
  for (const ControlSpec& c : spec.controls) {
    platform::ControlDescription control;
    control.kind = c.kind;
    control.name = c.name;
    // A control with no text key keeps an empty text.
    if (c.text_key) control.text = InterfaceText(languages, c.text_key);
    control.rect = c.rect;
    form.controls.push_back(std::move(control));
  }
  return form;
}

void SetButtonCaptions(platform::MessageBoxDescription& message, int32_t language) {
  struct Captions {
    int32_t language;
    const char* retry;
    const char* cancel;
  };
  // Languages missing from this table keep the English captions set below, and OK stays English in
  // every language.
  static constexpr Captions kCaptions[] = {
      {fw::kLanguageFrench, "R\u00E9essayer", "Annuler"},
      {fw::kLanguageGerman, "Wiederholen", "Abbrechen"},
      {fw::kLanguageSpanish, "Reintentar", "Cancelar"},
      {fw::kLanguageItalian, "Riprova", "Annulla"},
      {fw::kLanguageDutch, "Opnieuw", "Annuleren"},
      {fw::kLanguagePortuguese, "Repetir", "Cancelar"},
      {fw::kLanguagePolish, "Pon\u00F3w", "Anuluj"},
      {fw::kLanguageCzech, "Opakovat", "Storno"},
  };
  message.ok_label = "OK";
  message.retry_label = "Retry";
  message.cancel_label = "Cancel";
  // Each language appears only once in the table, so at most one row replaces the captions.
  for (const Captions& c : kCaptions) {
    if (c.language != language) continue;
    message.retry_label = c.retry;
    message.cancel_label = c.cancel;
  }
}

platform::MessageAnswer ShowMessage(platform::FormsBackend& backend,
                                    fw::CLanguageManager& languages, const MessageSpec& spec,
                                    std::string_view detail) {
  platform::MessageBoxDescription message;
  message.text = InterfaceText(languages, spec.text_key);
  // The detail, such as a file path, follows after a single space; an empty detail adds nothing.
  if (!detail.empty()) {
    message.text += ' ';
    message.text += detail;
  }
  message.title = InterfaceText(languages, spec.title_key);
  message.icon = spec.icon;
  message.buttons = spec.buttons;
  SetButtonCaptions(message, languages.CurrentLanguage());
  return backend.ShowMessage(message);
}

platform::MessageAnswer ShowMessage(platform::FormsBackend& backend,
                                    fw::CLanguageManager& languages, const fw::CNarrowString& text,
                                    const fw::CNarrowString& title, platform::MessageIcon icon,
                                    platform::MessageButtons buttons) {
  // Here the text and title are given directly instead of being looked up by key.
  platform::MessageBoxDescription message{InstallerTextToUtf8(title), InstallerTextToUtf8(text),
                                          icon, buttons};
  SetButtonCaptions(message, languages.CurrentLanguage());
  return backend.ShowMessage(message);
}

}  // namespace pelquin
