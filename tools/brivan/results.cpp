// What the user keeps is copied out of qel_work/; the intermediate .p files
// beside the sources are removed after every run that reached the phases.
#include "results.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "shell.h"

namespace {

// Copies a text line by line into a file written beside the target and
// renamed over it, so that a failed copy leaves the target as it was.
void copy_lines(const std::string &target, const std::string &source) {
    FILE *in = std::fopen(source.c_str(), "r");
    if (!in) return;
    std::string temporary = target + ".brivan-tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fclose(in);
        return;
    }
    char line[512];
    bool ok = true;
    while (std::fgets(line, sizeof line, in))
        if (std::fputs(line, out) == EOF) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) std::remove(temporary.c_str());
}

} // namespace

void drv_copy_profile_result(const std::string &name) {
    const std::string &prefix = g_settings.prefix;
    std::string target = prefix == "result_" ? "./" + name : prefix + name;
    copy_lines(target, "./qel_work/" + name);
}

int drv_copy_output_dir() {
    if (drv_shell("cp -fr ./qel_work/c ./") != 0) return -1;
    if (drv_shell("rm ./c/*.cdfg") != 0) return -1;
    drv_copy_fixed_header();
    return 0;
}

void drv_copy_fixed_header() {
    const char *home = std::getenv("BRIVAN");
    if (!home) return;
    std::string header = std::string(home) + (g_settings.max_bits <= 32 ? "/libbrivan/include/fix_b.h"
                                                                        : "/libbrivan/include/fix_b64.h");
    copy_lines("./c/fix_b.h", header);
}

int drv_copy_text_file(const std::string &target, const std::string &source) {
    copy_lines(target, source);
    return 0;
}

void drv_copy_evfunc_files() {
    if (g_settings.mev) return;
    if (FILE *list = std::fopen("./qel_work/brivaner_work/_bvn_evfunc___.c", "r")) {
        std::string line;
        for (int c = 0; c != EOF;) {
            line.clear();
            while ((c = std::fgetc(list)) != EOF && c != '\n') line += static_cast<char>(c);
            const char *blanks = " \t\r\n";
            size_t start = line.find_first_not_of(blanks);
            if (start == std::string::npos) continue;
            size_t end = line.find_first_of(blanks, start);
            if (end == std::string::npos || line.compare(start, end - start, "#include") != 0) continue;
            // The name after "#include", without the double quotes around it.
            const char *name_delims = " \t\r\n\"";
            size_t name_start = line.find_first_not_of(name_delims, end);
            if (name_start == std::string::npos) continue;
            size_t name_end = line.find_first_of(name_delims, name_start);
            std::string name = line.substr(name_start, name_end == std::string::npos ? name_end : name_end - name_start);
            if (name[0] == '<') continue;
            drv_copy_text_file("./c/" + name, "./" + name);
        }
        std::fclose(list);
    }
    drv_copy_text_file("./c/bvn_evfunc.h", "./qel_work/sim/sim__evfunc__.c");
    drv_copy_text_file("./c/bvn_evfunc.tmpl", "./bvn_evfunc.tmpl");
}

int drv_remove_intermediates() {
    int status = 0;
    for (const std::string &source : g_settings.input_files)
        status |= drv_shell(std::string("rm") + " -f " + drv_quote(source + ".p"));
    return status;
}
