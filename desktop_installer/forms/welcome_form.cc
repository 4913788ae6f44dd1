/*
 * Welcome form: a modal form built from the welcome form specification.
 */
#include "pelquin/welcome_form.h"

namespace pelquin {

CPPCInstallForm::CPPCInstallForm(fw::CLanguageManager& languages)
    : CModalForm(languages, WelcomeFormSpec()) {}

}  // namespace pelquin
