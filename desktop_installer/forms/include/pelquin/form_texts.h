// Texts for the forms: interface texts (installer charset) and narrow paths
// (code page 1252) turned into the UTF-8 the backends show, forms described
// with their texts, and the message boxes.
#pragma once

#include <string>
#include <string_view>

#include "core/string.h"
#include "localisation/language_manager.h"
#include "pelquin/form_layouts.h"
#include "platform/forms.h"

namespace pelquin {

std::string InstallerTextToUtf8(const fw::CNarrowString& text);
std::string PathToUtf8(const fw::CNarrowString& path);
// The text of `key` in the current language, as UTF-8.
std::string InterfaceText(fw::CLanguageManager& languages, const char* key);

// `spec` with its caption and control texts fetched now.
platform::FormDescription DescribeForm(const FormSpec& spec, fw::CLanguageManager& languages);

// The captions of the message boxes' buttons in the current interface
// language (the language files have no keys for them).
void SetButtonCaptions(platform::MessageBoxDescription& message, int32_t language);

// The message box of `spec`; a non-empty `detail` (UTF-8) follows its text
// after a space.
platform::MessageAnswer ShowMessage(platform::FormsBackend& backend,
                                    fw::CLanguageManager& languages, const MessageSpec& spec,
                                    std::string_view detail = {});
// A message box of texts already fetched (installer charset).
platform::MessageAnswer ShowMessage(platform::FormsBackend& backend,
                                    fw::CLanguageManager& languages, const fw::CNarrowString& text,
                                    const fw::CNarrowString& title, platform::MessageIcon icon,
                                    platform::MessageButtons buttons);

}  // namespace pelquin
