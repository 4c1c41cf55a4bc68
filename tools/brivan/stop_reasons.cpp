/*
 * Turns the outcome of a failed command into the single line a run ends with. The driver sets the
 * current phase as it goes; when a command fails, drv_stop_after picks the wording by the kind of
 * command, and the helpers above it search the captured head and tail of the output for the detail
 * to quote. The finished line goes into g_reason, where the first one recorded stays, and
 * drv_print_stop_reason writes it to standard output. Both the phase and the reason are
 * process-wide state without locking, so the calls belong on one thread.
 */
#include "stop_reasons.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <vector>

namespace {

std::string g_reason;
// Holds the two pointers, not copies of their texts, so what is passed to drv_set_phase must
// outlive the phase; string literals do. The initial value serves failures that come before a
// first phase is set.
StopContext g_phase{"start-up", "brivan"};

// Splits at line feeds and drops one carriage return before each. A final line feed adds no empty
// line, but empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Strips blanks and tabs at both ends, then cuts. The limit counts the text before the dots, so a
// cut result is up to three characters longer: 203 for the default of 200. A text of blanks alone
// gives an empty string, which callers take as nothing to quote.
std::string trimmed(const std::string &text, size_t limit = 200) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    std::string t = text.substr(first);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    if (t.size() > limit) t = t.substr(0, limit) + "...";
    return t;
}

bool contains(const std::string &text, const char *word) { return text.find(word) != std::string::npos; }

// The message a failing tool left last: the last line that reads like an
// error, else its last line that is not blank or indented (indented lines
// are stack frames and continuations).
std::string last_message(const std::string &tail) {
    std::vector<std::string> lines = lines_of(tail);
    std::string fallback;
    // Walks from the end, so the first match is the last error in the output. An error line
    // further up still wins over plain lines below it, because the fallback is used only when the
    // whole tail has no match.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string &line = *it;
        if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
        // The first letters are left out so that both capital and small spellings match: "rror"
        // finds "Error" and "error", "annot" finds "Cannot" and "cannot".
        if (contains(line, "rror") || contains(line, "annot") || contains(line, "an't") || contains(line, "at't") ||
            contains(line, "not found") || contains(line, "usage"))
            return trimmed(line);
        // Set once, so it keeps the lowest suitable line. Rulers made only of dashes, equal signs
        // and stars are passed over, as they would say nothing in the stop line.
        if (fallback.empty() && line.find_first_not_of(" \t-=*") != std::string::npos) fallback = trimmed(line);
    }
    return fallback;
}

// The first line of the output that starts with the given text.
std::string line_starting(const std::string &text, const std::string &start) {
    for (const std::string &line : lines_of(text))
        if (line.rfind(start, 0) == 0) return trimmed(line);
    return "";
}

std::string design_program_kind(const std::string &program) {
    if (program == "run_bvnpa") return "pointer-profile program";
    if (program == "run_pfl") return "profiling program";
    if (program == "run_sim") return "simulation program";
    if (program == "run_erep") return "error-report program";
    return "program";
}

// The digits at `at` of the text; their end in `end`, nothing when none.
std::string digits_at(const std::string &text, size_t at, size_t *end) {
    size_t e = at;
    while (e < text.size() && text[e] >= '0' && text[e] <= '9') ++e;
    *end = e;
    return text.substr(at, e - at);
}

struct CompileError {
    std::string file, line, message;
};

// A compiler's error line, "FILE:LINE:[COLUMN:] [fatal ]error: TEXT", where
// the file name neither starts with a blank nor holds a colon.
bool compile_error_line(const std::string &text, CompileError *e) {
    // For "c/a.c:12:5: error: x" the first colon ends the file name, "12" is read as the line and
    // `at` stands on the colon after it. The column "5" is followed by a colon too, so `at` moves
    // there and the rest is " error: x", of which "x" is kept.
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text[0] == ' ' || text[0] == '\t') return false;
    size_t at;
    std::string line = digits_at(text, colon + 1, &at);
    if (line.empty() || at >= text.size() || text[at] != ':') return false;
    size_t after;
    std::string column = digits_at(text, at + 1, &after);
    // Without a column, as in "a.c:12: error: x", `at` stays on the colon after the line number,
    // and the rest still begins with the blank that the two patterns below expect.
    if (!column.empty() && after < text.size() && text[after] == ':') at = after;
    std::string rest = text.substr(at + 1);
    if (rest.rfind(" fatal error: ", 0) == 0)
        rest = rest.substr(14);
    else if (rest.rfind(" error: ", 0) == 0)
        rest = rest.substr(8);
    else
        return false;
    *e = {text.substr(0, colon), line, rest};
    return true;
}

// The first compiler error: its place in the generated file and the text of
// the line there, which shows the construct the generated code got wrong.
std::string first_compile_error(const std::string &output) {
    // Only the first error counts, since later ones are often consequences of it. Warnings and
    // notes have the same shape but fail the " error: " test and are skipped.
    for (const std::string &line : lines_of(output)) {
        CompileError e;
        if (!compile_error_line(line, &e)) continue;
        std::string where = e.file + ":" + e.line;
        std::string text = "at " + where + ": " + trimmed(e.message, 160);
        // Opened by the name the compiler printed, so a relative name is looked up from brivan's
        // current folder. When the file cannot be read or is shorter than the line wanted, the
        // loop finds nothing and the message is returned without the source text.
        std::ifstream file(e.file);
        int wanted = std::stoi(e.line);
        std::string source;
        for (int n = 1; std::getline(file, source); ++n)
            if (n == wanted) {
                std::string code = trimmed(source, 160);
                if (!code.empty()) text += "; the generated line there is `" + code + "`";
                break;
            }
        return text;
    }
    // A link error names what is missing, not a place.
    for (const std::string &line : lines_of(output))
        if (contains(line, "undefined reference")) return trimmed(line, 200);
    return "";
}

// Takes a wait status, not an exit code. One that is neither an exit nor a signal, such as the -1
// of a command that did not start, is printed as the raw number.
std::string status_words(int status) {
    if (WIFSIGNALED(status)) return "was killed by " + drv_signal_meaning(WTERMSIG(status));
    return "ended with exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

std::string tool_reason(const StopContext &where, const std::string &program, const SpawnOutcome &outcome) {
    std::string head = std::string("brivan: the ") + where.phase + " phase stopped: ";
    int code = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
    // 127 is what the shell returns for a command it cannot find, but a program may also exit with
    // it, so the output must say "not found" as well. This test comes before those on the
    // program's name, so that a missing tool is not reported as a fault in the sources.
    if (code == 127 && contains(outcome.tail, "not found"))
        return head + "the program " + program + " was not found; check that $BRIVAN/bin is on PATH and that the "
                      "installation is complete.";
    std::string said = last_message(outcome.tail);
    std::string quoted = said.empty() ? "" : " (" + said + ")";
    // The phase is a plain char pointer; making it a std::string compares the characters instead
    // of the addresses.
    if (program == "brivanChk" && std::string(where.phase) == "check")
        return head + "the checker refused the design: the E messages above give the file and line of each "
                      "construct or directive brivan does not convert; change them and run brivan again.";
    if (program == "norvik" || program == "tessel")
        return head + program + " could not read the C sources" + quoted +
               "; correct them and run brivan again.";
    return head + program + " " + status_words(outcome.status) + quoted +
           "; this is a fault of brivan, not of the design: please report it with the design and the qel_work "
           "folder.";
}

std::string compile_reason(const StopContext &where, const std::string &program, const SpawnOutcome &outcome) {
    // Searches the head, where the first error stands even when a long list follows. The tail is
    // the second choice, for output with neither a compiler error line nor an undefined reference.
    std::string error = first_compile_error(outcome.head);
    if (error.empty()) error = last_message(outcome.tail);
    return std::string("brivan: the ") + where.phase + " phase stopped: the generated " +
           design_program_kind(program) + " " + program + " did not compile" + (error.empty() ? "" : " (" + error + ")") +
           "; this is a fault of brivan, not of the design: please report it with the design and the qel_work "
           "folder.";
}

// What the run-time of a generated program said about the design's run.
std::string runtime_words(const std::string &program, const SpawnOutcome &outcome) {
    std::string all = outcome.head + "\n" + outcome.tail;
    // "bvnsim: run N ended with status S" or "... ended by signal S"
    for (size_t at = all.find("bvnsim: run "); program == "run_sim" && at != std::string::npos;
         at = all.find("bvnsim: run ", at + 1)) {
        // In "bvnsim: run 3 ended with status 2" the digits after the 12 characters of the prefix
        // are "3", and `end` then stands at " ended with status ". The lengths 19 and 17 must
        // match the two phrases exactly, or the number after them is missed.
        size_t end;
        if (digits_at(all, at + 12, &end).empty()) continue;
        bool killed;
        if (all.compare(end, 19, " ended with status ") == 0) {
            killed = false;
            end += 19;
        } else if (all.compare(end, 17, " ended by signal ") == 0) {
            killed = true;
            end += 17;
        } else {
            continue;
        }
        // `end` is both start and result here; this works because digits_at takes its start by
        // value.
        std::string number = digits_at(all, end, &end);
        if (number.empty()) continue;
        int n = std::stoi(number);
        if (killed) return "the design's run inside it was killed by " + drv_signal_meaning(n);
        return "the design's main returned " + std::to_string(n) + " (or called exit(" + std::to_string(n) +
               ")) on its first run; brivan needs main to end with 0";
    }
    // The order of this list decides, not the order of the lines: a "kolmar:" line is taken before
    // a "bvnpa:" line that was printed earlier.
    for (const char *runtime : {"kolmar:", "bvnpa:", "bvnerep:", "bvnsim:"}) {
        std::string line = line_starting(outcome.tail, runtime);
        if (!line.empty()) return "its run-time said: " + line;
    }
    return "";
}

std::string design_reason(const StopContext &where, const std::string &program, const SpawnOutcome &outcome,
                          const std::string &limit_text) {
    std::string what = std::string("brivan: the ") + where.phase + " phase stopped: the design's " +
                       design_program_kind(program) + " " + program;
    std::string redo = std::string("run `") + where.redo + "` again";
    // Tested before the signal, because a program stopped on its limit was killed and would
    // otherwise be reported as a crash of the design.
    if (outcome.timed_out)
        return what + " reached its time limit of " + limit_text +
               " and was stopped; if the design needs longer, give -time_limit <seconds> (or set "
               "BRIVAN_TIME_LIMIT), otherwise look for a loop that does not end with this input, then " + redo + ".";
    if (WIFSIGNALED(outcome.status))
        return what + " was killed by " + drv_signal_meaning(WTERMSIG(outcome.status)) +
               "; run the float program on the same input to find the fault (a debugger shows the line), fix it "
               "and " + redo + ".";
    int code = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : outcome.status;
    std::string runtime = runtime_words(program, outcome);
    // Exit status 1 of run_sim has two readings. If runtime_words found a failed run of the
    // design, its text begins with "the design" and that is reported; otherwise the search ended
    // without suitable formats. The beginnings of the texts in runtime_words are therefore matched
    // here and must change together with these tests.
    if (program == "run_sim" && code == 1) {
        if (runtime.rfind("the design", 0) == 0)
            return what + " failed: " + runtime + "; fix the design and " + redo + ".";
        return what + " found no formats within -max that meet the error rate (qel_work/varsOfBits_error.txt "
                      "names the variables that fail); widen -max, relax -erate or add fixedP directives, then " +
               redo + ".";
    }
    if (!runtime.empty() && runtime.rfind("its run-time", 0) == 0)
        return what + " ended with exit status " + std::to_string(code) + "; " + runtime + "; if the design is "
               "right, this is a fault of brivan: please report it with the design and the qel_work folder.";
    return what + " ended with exit status " + std::to_string(code) + ": the design's main returned " +
           std::to_string(code) + " (or called exit(" + std::to_string(code) +
           ")); brivan needs the design to end with 0 on the input it is given; fix that and " + redo + ".";
}

} // namespace

void drv_set_phase(const StopContext &phase) { g_phase = phase; }

const StopContext &drv_current_phase() { return g_phase; }

void drv_set_stop_reason(const std::string &line) {
    // The first reason is nearest to the cause; failures that follow from it must not replace it.
    if (g_reason.empty()) g_reason = line;
}

const std::string &drv_stop_reason() { return g_reason; }

void drv_print_stop_reason() {
    if (g_reason.empty()) return;
    std::printf("%s\n", g_reason.c_str());
    // Flushed at once, so that the line is not left in the buffer behind output written by other
    // means.
    std::fflush(stdout);
}

std::string drv_signal_meaning(int signal) {
    const char *name = nullptr, *meaning = nullptr;
    switch (signal) {
    case SIGFPE: name = "SIGFPE"; meaning = "an arithmetic fault such as an integer division by zero"; break;
    case SIGSEGV: name = "SIGSEGV"; meaning = "an access outside its memory, such as an index past an array's end "
                                              "or a bad pointer"; break;
    case SIGBUS: name = "SIGBUS"; meaning = "a misaligned or invalid memory access"; break;
    case SIGILL: name = "SIGILL"; meaning = "an illegal instruction, often undefined behaviour such as a constant "
                                            "division by zero"; break;
    case SIGABRT: name = "SIGABRT"; meaning = "abort() was called, for example by a failed assert"; break;
    case SIGKILL: name = "SIGKILL"; meaning = "killed from outside"; break;
    case SIGTERM: name = "SIGTERM"; meaning = "asked to stop from outside"; break;
    case SIGINT: name = "SIGINT"; meaning = "interrupted (Ctrl-C)"; break;
    case SIGHUP: name = "SIGHUP"; meaning = "its terminal went away"; break;
    case SIGPIPE: name = "SIGPIPE"; meaning = "it wrote to a closed pipe"; break;
    case SIGXCPU: name = "SIGXCPU"; meaning = "it ran past its CPU time limit"; break;
    default: break;
    }
    // A signal outside the table gives just its number, as in "signal 64"; a listed one gets its
    // name and meaning in parentheses.
    std::string text = "signal " + std::to_string(signal);
    if (name) text += std::string(" (") + name + ": " + meaning + ")";
    return text;
}

void drv_stop_after(const StopContext &where, CommandKind kind, const std::string &program,
                    const SpawnOutcome &outcome, const std::string &limit_text) {
    // Comes before the kind of command: when brivan is told to stop, it ends the running command
    // itself, and the resulting status would wrongly blame the tool or the design.
    if (outcome.interrupted_by) {
        drv_set_stop_reason(std::string("brivan: the ") + where.phase + " phase stopped: brivan received " +
                            drv_signal_meaning(outcome.interrupted_by) + " and stopped " + program +
                            "; the tables of the last completed phase stay in qel_work, run `" + where.redo +
                            "` to go on from there.");
        return;
    }
    switch (kind) {
    case CommandKind::Tool: drv_set_stop_reason(tool_reason(where, program, outcome)); break;
    case CommandKind::Compile: drv_set_stop_reason(compile_reason(where, program, outcome)); break;
    case CommandKind::DesignProgram: drv_set_stop_reason(design_reason(where, program, outcome, limit_text)); break;
    }
}
