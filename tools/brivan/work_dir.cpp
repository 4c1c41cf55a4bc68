// The work directory qel_work/ and the input list that carries a design's
// file names from one run to the next.
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "messages.h"

namespace {

const char kWorkDir[] = "qel_work/";
const char kInputList[] = "./qel_work/input.lst";
const char *const kSubDirs[] = {"elb/", "pfl/", "sim/", "fix/", "c/", "brivaner_work/", "pa/", "erep/"};

// A path without its trailing slashes, so that opening it does not follow
// a symbolic link that the slash would otherwise resolve.
std::string without_trailing_slash(const std::string &path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

} // namespace

int drv_remove_tree(const std::string &path) {
    std::string dir_path = without_trailing_slash(path);
    // A symbolic link is unlinked, never descended into, so nothing outside
    // the tree is touched; O_NOFOLLOW keeps it so if the link appears late.
    struct stat st;
    if (::lstat(dir_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        ::unlink(dir_path.c_str());
        return 0;
    }
    int fd = ::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return 0;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::string base = path;
    if (base.empty() || base.back() != '/') base += '/';
    while (struct dirent *entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = base + name;
        drv_remove_tree(child);
        std::remove(child.c_str());
    }
    ::closedir(dir);
    ::rmdir(dir_path.c_str());
    return 0;
}

int drv_make_work_dir() {
    // The lock file stays: the run that clears the folder holds it.
    struct stat st;
    if (::lstat("qel_work", &st) == 0 && S_ISDIR(st.st_mode)) {
        if (DIR *dir = ::opendir("qel_work")) {
            while (struct dirent *entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name == "." || name == ".." || name == drv_lock_file_name()) continue;
                std::string child = std::string(kWorkDir) + name;
                drv_remove_tree(child);
                std::remove(child.c_str());
            }
            ::closedir(dir);
        }
    } else {
        drv_remove_tree(kWorkDir);
    }
    ::mkdir(kWorkDir, 0755);
    for (const char *sub : kSubDirs) ::mkdir((std::string(kWorkDir) + sub).c_str(), 0755);
    return 0;
}

namespace {

bool any_full_run(const DriverSettings &s) {
    return s.opt_all_ansic || s.opt_all_algoc || s.opt_all_dsp || s.opt_all_systemc;
}

PipelinePhase phase_of_options(const DriverSettings &s) {
    if (any_full_run(s) || s.opt_s) return PHASE_CHECK;
    if (s.opt_v) return PHASE_ELABORATE;
    if (s.opt_a) return PHASE_POINTER_PROFILE;
    if (s.opt_i_na) return PHASE_PROFILE;
    if (s.opt_g) return PHASE_FIX;
    return PHASE_OUTPUT;
}

// Every name ends with ';'; bytes after the last ';' belong to no name.
std::vector<std::string> read_input_list(FILE *file) {
    std::vector<std::string> names;
    std::string current;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == ';') {
            names.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    return names;
}

// The list appears whole or not at all: a failed write leaves no list that
// a later run would take for the design.
int write_input_list(const std::vector<std::string> &names) {
    FILE *file = std::fopen(kInputList, "w");
    if (!file) return -1;
    for (const std::string &name : names) std::fprintf(file, "%s;", name.c_str());
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0) failed = true;
    if (failed) {
        std::remove(kInputList);
        return -1;
    }
    return 0;
}

// Without any phase or output option a run checks and elaborates (-s).
bool implies_s(const DriverSettings &s) {
    return !(s.opt_v || s.opt_a || s.opt_i_na || s.opt_g || s.opt_ansic || s.opt_algoc || s.opt_dsp ||
             s.opt_systemc || any_full_run(s));
}

} // namespace

std::vector<std::string> drv_read_stored_sources() {
    std::vector<std::string> names;
    if (FILE *list = std::fopen(kInputList, "r")) {
        names = read_input_list(list);
        std::fclose(list);
    }
    return names;
}

bool drv_fresh_run() {
    const DriverSettings &s = g_settings;
    return (s.opt_s || implies_s(s) || any_full_run(s)) && !s.opt_na;
}

int drv_prepare_file_list() {
    DriverSettings &s = g_settings;
    if (implies_s(s)) s.opt_s = true;
    if (drv_fresh_run()) drv_make_work_dir();

    if (FILE *list = std::fopen(kInputList, "r")) {
        s.input_files = read_input_list(list);
        std::fclose(list);
        s.start_phase = phase_of_options(s);
        return 0;
    }
    s.start_phase = PHASE_CHECK;
    if (write_input_list(s.input_files) != 0) {
        drv_error(msg::kPretreatment);
        return -1;
    }
    return 0;
}
