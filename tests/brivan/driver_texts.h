// Expected driver lines built from the driver's own text table, for the
// tests that link the driver.
#pragma once

#include <optional>
#include <string>

#include "driver.h"
#include "messages.h"

namespace brivan_test {

// The driver's error line for a refused option value: the fixed sentence
// naming the option (`what`), then the value given (none when missing) and
// the form the option takes, spelled from the driver's own text table.
inline std::string bad_option(const std::string &what, const std::optional<std::string> &value,
                              const std::string &option = "") {
    std::string text = msg::kMistake;
    text.replace(text.find("%s"), 2, what);
    text += value ? " '" + *value + "' was given; " : std::string(" No value was given; ");
    text += std::string("the form is ") + drv_option_form(option.empty() ? what.c_str() : option.c_str()) + ".";
    return msg::kErrorLead + text;
}

} // namespace brivan_test
