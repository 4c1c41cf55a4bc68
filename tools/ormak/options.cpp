// ormak's command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ormak.h"

namespace {

// Turns the command line into settings and starts the conversion. Words are read left to right, so
// a later option overrides an earlier one. Table and prefix options write straight into the global
// math settings, while the paths, formats and flags stay in locals until acb_run receives them. A
// bad or absent value ends the run with 255 before acb_run is called.
constexpr const char *kUsage = "usage %s -ic <input_cdfg> -oc <output_cdfg> [-stdmath] <-rnd t|e|r> <-ovf i|s> .\n";

// A table option and the words it takes, with the setting each gives.
struct TableOption {
    const char *name;
    const char *message;
    // Unlisted slots are null and skipped, so one option can set several tables at once.
    int *settings[6];
    // Parallel to values; a null ends the list early, and a full list of four has no terminator.
    const char *words[4];
    int values[4];
};

int usage(const char *program) {
    std::printf(kUsage, program);
    return 255;
}

int error(const char *message) {
    std::fputs(message, stdout);
    return 255;
}

} // namespace

int acb_main(int argc, char **argv) {
    AcConverter &ctx = acb_context();
    MathSettings &m = acb_math_settings;
    const char *program = argc > 0 ? argv[0] : "ormak";
    const char *input = nullptr, *output = nullptr;
    bool keepStdMath = false, dump = false;
    // These defaults equal -rnd t and -ovf i, so both options may be left out.
    int overflow = 0, rounding = 0, maxBits = 32;

    const TableOption tables[] = {
        {"-n_mathtbl", "ormak error : -n_mathtbl option\n",
         {&m.cosTable, &m.acosTable, &m.tanTable, &m.atanTable, &m.atan2Table, &m.sqrtTableMode},
         {"off", "on"}, {0, 1}},
        {"-n_costbl", "ormak error : -n_costbl option\n", {&m.cosTable}, {"off", "on"}, {0, 1}},
        {"-n_acostbl", "ormak error : -n_acostbl option\n", {&m.acosTable}, {"off", "on"}, {0, 1}},
        {"-n_tantbl", "ormak error : -n_tantbl option\n", {&m.tanTable}, {"off", "on"}, {0, 1}},
        {"-n_atantbl", "ormak error : -n_atantbl option\n", {&m.atanTable}, {"off", "on"}, {0, 1}},
        {"-n_atan2tbl", "ormak error : -n_atan2tbl option\n", {&m.atan2Table}, {"off", "on"}, {0, 1}},
        {"-n_sqrttbl", "ormak error : -n_sqrttbl option\n", {&m.sqrtTableMode}, {"off", "on", "1", "2"},
         {0, 1, 1, 2}},
    };

    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        // A following option word does not count as a value: in "-ic -dump" the input is missing.
        bool value_ok = value && !be_is_option_word(value);
        auto is = [word](const char *name) { return std::strcmp(word, name) == 0; };

        if (is("-ic") || is("-oc") || is("-max") || is("-rnd")) {
            if (!value_ok) return usage(program);
            if (is("-ic")) {
                input = value;
            } else if (is("-oc")) {
                output = value;
            } else if (is("-max")) {
                maxBits = std::atoi(value);
                // atoi gives 0 for text without a leading number, so such words are rejected here
                // too.
                if (maxBits <= 0) return usage(program);
            } else {
                if (std::strcmp(value, "t") == 0) rounding = 0;
                else if (std::strcmp(value, "e") == 0) rounding = 1;
                else if (std::strcmp(value, "r") == 0) rounding = 2;
                else return usage(program);
            }
            ++i;
        } else if (is("-ovf")) {
            if (!value_ok) return error("Error : -ovf option\n");
            if (std::strcmp(value, "i") == 0) overflow = 0;
            else if (std::strcmp(value, "s") == 0) overflow = 1;
            else return usage(program);
            ++i;
        } else if (is("-prefix")) {
            if (!value_ok) return error("Error : -prefix option\n");
            m.hasPrefix = true;
            m.mathHeaderPrefix = value;
            ++i;
        } else if (is("-stdmath")) {
            keepStdMath = true;
        } else if (is("-dump")) {
            dump = true;
        } else if (is("-s_mathtbl")) {
            // Order matters: "-s_mathtbl -n_costbl on" leaves only the cosine table on, while the
            // reverse order turns it off as well.
            m.cosTable = m.acosTable = m.tanTable = m.atanTable = m.atan2Table = m.sqrtTableMode = 0;
        } else {
            const TableOption *table = nullptr;
            for (const TableOption &t : tables)
                if (is(t.name)) table = &t;
            if (!table) continue; // an unknown word takes nothing with it
            int chosen = -1;
            // The bound is tested before words[k] because -n_sqrttbl fills all four slots; its
            // "on" and "1" both give 1, and "2" gives 2.
            for (int k = 0; k < 4 && value && table->words[k]; ++k)
                if (std::strcmp(value, table->words[k]) == 0) chosen = table->values[k];
            // No listed value is negative, so -1 means the value was absent or matched no word.
            if (chosen < 0) return error(table->message);
            for (int *setting : table->settings)
                if (setting) *setting = chosen;
            ++i;
        }
    }
    if (!input || !output) return usage(program);
    // Any nonzero result becomes 255, the same exit code as a usage error.
    return acb_run(ctx, input, output, keepStdMath, overflow, rounding, maxBits, dump) == 0 ? 0 : 255;
}
