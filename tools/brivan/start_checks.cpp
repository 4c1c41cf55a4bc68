// Checks made before qel_work/ is touched: the source names, the output
// prefix and the time limit from the environment. Each refusal says what
// is wrong and what to give instead.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "driver.h"
#include "messages.h"
#include "option_values.h"

namespace fs = std::filesystem;

namespace {

const DriverSettings &S = g_settings;

// The characters the work tables can carry in a file name: the profile
// tables name every variable's file and split their records at anything
// else, and the C reader refuses $ ; % &.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-' || c == '#' || c == '/';
}

std::string describe(char c) {
    switch (c) {
    case ' ': return "a blank";
    case '\t': return "a tab";
    case '\n':
    case '\r': return "a line break";
    case '\'': return "a quote (')";
    case '"': return "a double quote (\")";
    default: break;
    }
    if (static_cast<unsigned char>(c) >= 0x80) return "a character outside ASCII";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
    return std::string("'") + c + "'";
}

// The first character of the text the work tables cannot carry, or 0.
char first_bad_char(const std::string &text) {
    for (char c : text)
        if (!is_name_char(c)) return c == '\0' ? '?' : c;
    return 0;
}

std::string format(const char *pattern, const std::string &a, const std::string &b = "",
                   const std::string &c = "") {
    std::string text = pattern;
    for (const std::string *value : {&a, &b, &c}) {
        size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
    }
    return text;
}

// The path as it would be reached from the current folder, symbolic links
// followed as far as they exist.
fs::path resolved(const fs::path &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path).lexically_normal() : p;
}

bool inside(const fs::path &path, const fs::path &folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// The files a run writes under the prefix: the sources in c/, the math
// headers beside them and the tables in the current folder.
std::vector<fs::path> prefixed_outputs(const std::vector<std::string> &sources) {
    std::vector<fs::path> paths;
    for (const std::string &source : sources) paths.push_back(fs::path("c") / (S.prefix + drv_base_name(source)));
    for (const char *header : {"qel_math_hw.h", "qel_math_sw.h"}) paths.push_back(fs::path("c") / (S.prefix + header));
    for (const char *table : {"profile.pfl", "result.pfl", "dspout.pfl"}) paths.push_back(S.prefix + table);
    return paths;
}

// The sources a run may work on: the names given and, for a later run, the
// ones an earlier run stored.
std::vector<std::string> known_sources() {
    std::vector<std::string> sources = S.input_files;
    for (const std::string &name : drv_read_stored_sources()) sources.push_back(name);
    return sources;
}

int refuse(const std::string &text) {
    drv_error(text);
    return -1;
}

} // namespace

int drv_check_source_names() {
    for (const std::string &source : S.input_files) {
        if (char c = first_bad_char(source))
            return refuse(format(msg::kBadSourceName, source, describe(c)));
    }
    return 0;
}

int drv_check_prefix() {
    const std::string &prefix = S.prefix;
    if (char c = first_bad_char(prefix)) return refuse(format(msg::kPrefixBadChar, prefix, describe(c)));
    fs::path lexical(prefix);
    bool climbs = false;
    for (const fs::path &part : lexical) climbs = climbs || part == "..";
    if (lexical.is_absolute() || climbs) return refuse(format(msg::kPrefixOutside, prefix));

    // The folder part must stay inside the current folder also when a
    // symbolic link on the way leads elsewhere.
    fs::path here = resolved(".");
    std::string folder = prefix.substr(0, prefix.find_last_of('/') + 1);
    if (!folder.empty() && !inside(resolved(folder), here)) return refuse(format(msg::kPrefixOutside, prefix));

    std::vector<std::string> sources = known_sources();
    for (const std::string &source : sources) {
        std::string base = drv_base_name(source);
        // The restorer's prefixed file must differ from the source writer's
        // file, which the run removes afterwards.
        if ((fs::path("c") / (prefix + base)).lexically_normal() == (fs::path("c") / base).lexically_normal())
            return refuse(format(msg::kPrefixEmpty, prefix));
    }
    for (const fs::path &output : prefixed_outputs(sources)) {
        fs::path target = resolved(output);
        for (const std::string &source : sources)
            if (resolved(source) == target) return refuse(format(msg::kPrefixOverSource, prefix, output.string(), source));
    }
    return 0;
}

int drv_read_env_time_limit() {
    const char *value = std::getenv("BRIVAN_TIME_LIMIT");
    if (!value || g_settings.time_limit > 0) return 0;
    int seconds;
    if (!drv_whole_number(value, 1, 2147483647, &seconds))
        return refuse(format(msg::kBadEnvTimeLimit, value));
    g_settings.time_limit = seconds;
    g_settings.time_limit_from_env = true;
    return 0;
}
