/*
 * Gives new general settings the code page that DefaultConversionCodePage returns.
 */
#include "ListenerSettings.h"

#include "ConversionCodePage.h"

namespace listener {

GeneralSettings::GeneralSettings() : CodePage(DefaultConversionCodePage()) {}

} // namespace listener
