// The constraint file's option section and the option combinations that an
// output kind or a simulation mode does not support.
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "messages.h"

int drv_find_ctf_arg(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-ctf") != 0) continue;
        if (i + 1 < argc) {
            g_settings.ctf_file = argv[i + 1];
            return 0;
        }
        char text[80];
        std::snprintf(text, sizeof text, msg::kMistake, "-ctf <fname>");
        drv_error(text);
        return -1;
    }
    return 0;
}

int drv_apply_constraint_options(int argc, char **argv) { return drv_find_ctf_arg(argc, argv); }

int drv_check_option_combination() {
    const DriverSettings &s = g_settings;
    const char *refused = nullptr;
    if (s.opt_dsp) {
        if (s.ec == 1)
            refused = msg::kEcDsp;
        else if (s.float_opt)
            refused = msg::kFloatDsp;
    } else if (s.opt_algoc) {
        if (s.ex_mode == 1) refused = msg::kExModeAlgoc;
    } else if (s.opt_ansic) {
        if (s.ex_mode == 1)
            refused = msg::kExModeAnsic;
        else if (s.ex_mode == 2)
            refused = msg::kBxModeAnsic;
        else if (s.ec == 1)
            refused = msg::kEcAnsic;
        else if (s.float_opt)
            refused = msg::kFloatAnsic;
    }
    if (!refused) {
        static const struct {
            int ex_mode;
            const char *with_ec, *with_float;
        } kModes[] = {{1, msg::kExModeEc, msg::kExModeFloat},
                      {2, msg::kBxModeEc, msg::kBxModeFloat},
                      {3, msg::kExMode2Ec, msg::kExMode2Float}};
        for (const auto &mode : kModes) {
            if (s.ex_mode != mode.ex_mode) continue;
            if (s.ec == 1)
                refused = mode.with_ec;
            else if (s.float_opt)
                refused = mode.with_float;
        }
    }
    if (!refused) return 0;
    drv_error(refused);
    return -1;
}
