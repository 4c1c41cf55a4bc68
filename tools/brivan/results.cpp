// What the user keeps is copied out of qel_work/; the intermediate .p files
// beside the sources are removed after every run that reached the phases.
#include "results.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "driver.h"
#include "shell.h"

namespace fs = std::filesystem;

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

std::string g_copy_problem;

} // namespace

void drv_set_output_copy_problem(const std::string &problem) { g_copy_problem = problem; }

const std::string &drv_output_copy_problem() { return g_copy_problem; }

bool drv_copy_file(const std::string &from, const std::string &to) {
    FILE *in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE *out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[8192];
    bool ok = true;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        if (std::fwrite(buffer, 1, n, out) != n) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

void drv_make_parent_folders(const std::string &path) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
}

void drv_copy_profile_result(const std::string &name) {
    const std::string &prefix = g_settings.prefix;
    std::string target = prefix == "result_" ? "./" + name : prefix + name;
    drv_make_parent_folders(target);
    copy_lines(target, "./qel_work/" + name);
}

namespace {

std::string fixed_header_source() {
    const char *home = std::getenv("BRIVAN");
    if (!home) return "";
    return std::string(home) + (g_settings.max_bits <= 32 ? "/libbrivan/include/fix_b.h"
                                                          : "/libbrivan/include/fix_b64.h");
}

} // namespace

// Every file is first copied beside its target under a temporary name, and
// only when all copies are complete are they renamed over the targets: a
// failed copy leaves ./c as the last good run left it. Files already in ./c
// that the run does not write stay, and the graph files are not copied.
int drv_copy_output_dir() {
    std::vector<std::pair<std::string, std::string>> copies; // source, target
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("qel_work/c", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        fs::path relative = it->path().lexically_relative("qel_work/c");
        if (relative.extension() == ".cdfg" && relative.parent_path().empty()) continue;
        copies.emplace_back(it->path().string(), (fs::path("c") / relative).string());
    }
    if (ec) {
        drv_set_output_copy_problem("qel_work/c cannot be read");
        return -1;
    }
    std::string header = fixed_header_source();
    if (!header.empty() && drv_file_exists(header)) copies.emplace_back(header, "c/fix_b.h");

    std::vector<std::string> written;
    std::string problem;
    if (fs::exists("c", ec) && !fs::is_directory("c", ec)) problem = "./c is a file, not a folder";
    for (const auto &[from, to] : copies) {
        if (!problem.empty()) break;
        fs::create_directories(fs::path(to).parent_path(), ec);
        std::string temporary = to + ".brivan-tmp";
        if (ec || !drv_copy_file(from, temporary)) {
            std::remove(temporary.c_str());
            problem = to + " cannot be written";
            break;
        }
        written.push_back(temporary);
    }
    for (size_t i = 0; problem.empty() && i < copies.size(); ++i)
        if (std::rename(written[i].c_str(), copies[i].second.c_str()) != 0) problem = copies[i].second + " cannot be replaced";
    if (problem.empty()) return 0;
    for (const std::string &temporary : written) std::remove(temporary.c_str());
    drv_set_output_copy_problem(problem);
    return -1;
}

void drv_copy_fixed_header() {
    std::string header = fixed_header_source();
    if (!header.empty()) copy_lines("./c/fix_b.h", header);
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

// The removal asks nothing of the shell, so that it happens also after a
// run that was stopped by a signal, when no command starts any more.
int drv_remove_intermediates() {
    int status = 0;
    for (const std::string &source : g_settings.input_files) {
        std::string name = source + ".p";
        if (std::remove(name.c_str()) != 0 && errno != ENOENT) status = 1;
    }
    return status;
}
