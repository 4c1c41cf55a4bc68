// Expected driver lines built from the driver's own text table, for the
// tests that link the driver.
#pragma once

#include <string>

#include "messages.h"

namespace brivan_test {

// The driver's error line for an option given without a value it can take,
// spelled from the driver's own text table.
inline std::string bad_option(const std::string &what) {
    std::string text = msg::kMistake;
    text.replace(text.find("%s"), 2, what);
    return msg::kErrorLead + text;
}

} // namespace brivan_test
