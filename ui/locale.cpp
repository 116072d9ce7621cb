/*
 * Reads the user's decimal separator, with "." when the call fails or gives only the terminator.
 */
#include "ui/locale.h"

#include <windows.h>

namespace ui {

std::string DecimalSeparator() {
    char separator[8]{};
    const int length =
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
    return length > 1 ? std::string(separator) : std::string(".");
}

} // namespace ui
