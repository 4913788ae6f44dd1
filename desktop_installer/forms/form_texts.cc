#include "pelquin/form_texts.h"

#include "localisation/installer_charset.h"

namespace pelquin {

std::string InstallerTextToUtf8(const fw::CNarrowString& text) {
  std::u16string wide;
  wide.reserve(static_cast<size_t>(text.Length()));
  for (char c : text.View()) wide += fw::InstallerCharToUnicode(static_cast<uint8_t>(c));
  return fw::WideToUtf8(std::u16string_view(wide));
}

std::string PathToUtf8(const fw::CNarrowString& path) { return fw::WideToUtf8(fw::NarrowToWide(path)); }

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
    if (c.text_key) control.text = InterfaceText(languages, c.text_key);
    control.rect = c.rect;
    form.controls.push_back(std::move(control));
  }
  return form;
}

platform::MessageAnswer ShowMessage(platform::FormsBackend& backend, fw::CLanguageManager& languages,
                                    const MessageSpec& spec, std::string_view detail) {
  platform::MessageBoxDescription message;
  message.text = InterfaceText(languages, spec.text_key);
  if (!detail.empty()) {
    message.text += ' ';
    message.text += detail;
  }
  message.title = InterfaceText(languages, spec.title_key);
  message.icon = spec.icon;
  message.buttons = spec.buttons;
  return backend.ShowMessage(message);
}

platform::MessageAnswer ShowMessage(platform::FormsBackend& backend, const fw::CNarrowString& text,
                                    const fw::CNarrowString& title, platform::MessageIcon icon,
                                    platform::MessageButtons buttons) {
  return backend.ShowMessage({InstallerTextToUtf8(title), InstallerTextToUtf8(text), icon, buttons});
}

}  // namespace pelquin
