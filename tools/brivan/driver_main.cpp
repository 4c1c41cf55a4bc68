// Entry, start-up checks, the two printers and the final line of a run.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "constraint_file.h"
#include "driver.h"
#include "messages.h"
#include "shell.h"
#include "stop_reasons.h"

// Takes a run from its start to its exit status: drv_main checks the installation, reads the
// options into the shared g_settings, locks the work folder, runs the pipeline and prints the
// closing line. The order matters, because later steps read settings that earlier ones filled, and
// the lock must be held before the file list and the g++ log are made. The error and warning
// printers only print and count, so stopping is left to the caller's return value.
DriverSettings g_settings;

// asctime ends its text with a line end, so the banner and the closing formats receive one along
// with the date.
std::string drv_now_text() {
    std::time_t now = std::time(nullptr);
    const char *text = std::asctime(std::localtime(&now));
    return text ? text : "\n";
}

void drv_error(const std::string &text) {
    std::printf("%s%s\n", msg::kErrorLead, text.c_str());
    ++g_settings.error_count;
}

void drv_warning(const std::string &text) {
    std::printf("%s%s\n", msg::kWarningLead, text.c_str());
    ++g_settings.warning_count;
}

void drv_print_banner() {
    std::printf(msg::kBanner, msg::kVersion);
    std::fputs(drv_now_text().c_str(), stdout);
    std::fflush(stdout);
}

void drv_print_version() {
    std::printf(msg::kVersionLine, msg::kVersion);
    std::printf("\n");
    std::fflush(stdout);
}

void drv_print_usage() {
    for (const char *line : msg::kUsage) {
        if (line)
            std::fputs(line, stdout);
        else
            std::printf(msg::kUsagePrefixLine, msg::kDefaultPrefix);
    }
    std::fflush(stdout);
}

// A switch counts only when its whole value is "1".
static bool env_is_one(const char *name) {
    const char *value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

void drv_read_env_trace() { g_settings.trace = env_is_one("BVM"); }

void drv_read_env_dump() { g_settings.dump_step = env_is_one("BVDUMP"); }

// Any failure of stat gives 1, so a file below a folder that may not be searched counts as missing
// too.
int drv_path_missing(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 ? 1 : 0;
}

int drv_file_exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0 ? 1 : 0; }

// Failure is 1 here, not -1, and drv_main tests for exactly that value.
int drv_check_install_dir() {
    const char *home = std::getenv("BRIVAN");
    if (!home) {
        drv_error(msg::kBrivanNotSet);
        return 1;
    }
    std::string header = std::string(home) + "/libbrivan/include/stdinclude/stdio.h";
    if (drv_path_missing(header)) {
        drv_error(msg::kBrivanWrong);
        return 1;
    }
    return 0;
}

// A major version already set is kept and g++ is not run. The log lies in qel_work/, so that
// folder must exist before the call.
int drv_probe_gpp_version() {
    if (g_settings.gpp_major != 0) return 0;
    char command[128];
    std::snprintf(command, sizeof command, msg::kGppProbe, msg::kGppLog);
    if (drv_shell(command) != 0) return -1;
    FILE *log = std::fopen(msg::kGppLog, "r");
    if (!log) return -1;
    char line[500];
    if (std::fgets(line, sizeof line, log)) {
        // "g++ (GCC) 3.4.4": the third word carries the version.
        const char *delims = " \t()\r\n";
        int count = 0;
        for (char *word = std::strtok(line, delims); word; word = std::strtok(nullptr, delims)) {
            if (++count < 3) continue;
            int major = 0;
            // "3.4.4" stops at the first dot with 3. The bound of 1000 ends a long run of digits
            // before the int can overflow.
            for (const char *p = word; std::isdigit(static_cast<unsigned char>(*p)) && major < 1000; ++p)
                major = major * 10 + (*p - '0');
            // Any other major version leaves the setting at 0.
            if (major == 3 || major == 4) g_settings.gpp_major = major;
            break;
        }
    }
    std::fclose(log);
    return 0;
}

int drv_main(int argc, char **argv) {
    drv_install_signal_handlers();
    drv_print_banner();
    drv_read_env_trace();
    drv_read_env_dump();
    if (drv_check_install_dir() == 1) return -1;
    if (drv_apply_constraint_options(argc, argv) == -1) return -1;
    if (drv_parse_options(argc, argv) == -1) return -1;

    DriverSettings &s = g_settings;
    if (!s.help && !s.version && s.input_files.empty()) {
        drv_error(msg::kNoInputFiles);
        return -1;
    }
    if (drv_check_option_combination() == -1) return -1;
    // Every value is checked before qel_work/ is touched, and only one run
    // at a time works in it.
    if (!s.input_files.empty()) {
        if (drv_read_env_time_limit() == -1 || drv_check_source_names() == -1 || drv_check_prefix() == -1) return -1;
        if (drv_lock_work_dir(drv_fresh_run()) == -1) return -1;
        if (drv_prepare_file_list() == -1) return -1;
    }
    if (s.version) drv_print_version();
    if (s.help) drv_print_usage();
    // Help or version without sources ends here, before the pipeline and with no lock taken.
    if (s.input_files.empty()) return 0;

    // The result is not tested: a failed probe leaves gpp_major at 0 and the run goes on.
    drv_probe_gpp_version();
    int code = drv_run_pipeline();
    ctf_free_all();

    if (code != 0) {
        // A reason recorded earlier, such as that of a failed command, is kept; this general one
        // only fills the gap.
        if (drv_stop_reason().empty())
            drv_set_stop_reason(std::string("brivan: the ") + drv_current_phase().phase +
                                " phase stopped; the messages above say why.");
        drv_print_stop_reason();
    }
    std::printf(code != 0 ? msg::kStopped : msg::kFinished, drv_now_text().c_str());
    std::fflush(stdout);
    // Runs after a failed pipeline as well, and its result does not change the exit status.
    drv_remove_intermediates();
    return code;
}
