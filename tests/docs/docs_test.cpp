// The documents say what the programs do: every option the driver accepts
// is in its manual page, its --help and the user guide; every code the
// checker prints is in the guide's table; the README's quick start and the
// guide's example and constraint file run as written and print what the
// documents show; the lines the guide gives for refused and stopped runs are
// the ones brivan prints; every program has a manual page, lint-clean and
// installed where `man` finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "checker.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using testutil::run;
using testutil::RunResult;
using testutil::ScratchDir;

std::string root() { return fs::path(BRIVAN_TESTS_SRC).parent_path().string(); }
std::string doc(const std::string &name) { return root() + "/" + name; }

std::string env() {
    return std::string("export BRIVAN='") + BRIVAN_STAGE + "' PATH='" + BRIVAN_BIN + "':\"$PATH\"; ";
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A manual page as a reader sees it: mandoc's text without the overstrikes
// of bold and underlined characters, and without line breaks inside words.
std::string rendered(const std::string &page) {
    RunResult r = run("mandoc -T ascii -O width=400 '" + page + "'");
    EXPECT_EQ(r.status, 0) << page << ": " << r.err;
    std::string text;
    for (size_t i = 0; i < r.out.size(); ++i) {
        if (i + 1 < r.out.size() && r.out[i + 1] == '\b') {
            ++i; // the character after the backspace is the one shown
            continue;
        }
        text += r.out[i];
    }
    return text;
}

// Whether the text names the option as a word of its own: not a piece of a
// longer option (-s in -s_nopv, -g in -g++) nor of another word.
bool mentions(const std::string &text, const std::string &option) {
    auto inner = [](char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '+'; };
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        char before = at == 0 ? ' ' : text[at - 1];
        char after = at + option.size() < text.size() ? text[at + option.size()] : ' ';
        bool starts = !(std::isalnum(static_cast<unsigned char>(before)) || before == '-' || before == '_');
        if (starts && !inner(after) && after != '-') return true;
    }
    return false;
}

std::vector<std::string> missing_options(const std::string &text) {
    std::vector<std::string> missing;
    for (const std::string &option : drv_option_names())
        if (!mentions(text, option)) missing.push_back(option);
    return missing;
}

TEST(Documents, EveryDriverOptionIsInTheManualPageTheHelpAndTheGuide) {
    std::vector<std::string> options = drv_option_names();
    ASSERT_GT(options.size(), 90u);
    EXPECT_EQ(missing_options(rendered(doc("docs/man/brivan.1"))), std::vector<std::string>{}) << "brivan.1";
    RunResult help = run(env() + "brivan --help");
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_EQ(missing_options(help.out), std::vector<std::string>{}) << "brivan --help";
    EXPECT_EQ(missing_options(testutil::read_file(doc("docs/guide.md"))), std::vector<std::string>{}) << "guide";
}

// The codes the checker can print: the ones its code names (messages.h),
// each with the letter its message table gives it.
std::set<std::string> checker_codes() {
    std::set<std::string> codes;
    std::string header = testutil::read_file(root() + "/tools/brivanChk/messages.h");
    size_t start = header.find("enum CheckCode");
    std::string body = header.substr(start, header.find("};", start) - start);
    static const std::regex entry(R"(([EW])_[A-Z_]+\s*=\s*([0-9]+))");
    for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it) {
        int code = std::stoi((*it)[2].str());
        const CheckMessage *m = nullptr;
        for (const CheckMessage *t = chk_message_table(); t->code != -1; ++t)
            if (t->code == code) m = t;
        EXPECT_NE(m, nullptr) << code << " has no message";
        if (!m) continue;
        EXPECT_EQ((*it)[1].str() == "W", m->kind == CHK_WARNING) << code;
        codes.insert((m->kind == CHK_WARNING ? "W" : "E") + std::to_string(code));
    }
    return codes;
}

TEST(Documents, EveryCheckerCodeIsInTheGuidesTable) {
    std::set<std::string> codes = checker_codes();
    ASSERT_GT(codes.size(), 40u);
    std::set<std::string> rows;
    static const std::regex row(R"(^\| ([EW][0-9]{3}) \|)");
    for (const std::string &line : lines_of(testutil::read_file(doc("docs/guide.md")))) {
        std::smatch m;
        if (std::regex_search(line, m, row)) rows.insert(m[1].str());
    }
    std::vector<std::string> undocumented, stale;
    std::set_difference(codes.begin(), codes.end(), rows.begin(), rows.end(), std::back_inserter(undocumented));
    std::set_difference(rows.begin(), rows.end(), codes.begin(), codes.end(), std::back_inserter(stale));
    EXPECT_EQ(undocumented, std::vector<std::string>{}) << "codes the checker prints that the guide lacks";
    EXPECT_EQ(stale, std::vector<std::string>{}) << "rows of the guide for codes the checker does not print";
}

// The pages as the installation puts them: the documents' component of the
// install rules of this build, installed into a scratch prefix.
TEST(Documents, EveryProgramHasALintCleanManualPageThatTheInstallationGivesMan) {
    bool have_man = run("command -v man").status == 0;
    ScratchDir prefix;
    RunResult install = run(std::string("'") + BRIVAN_CMAKE + "' --install '" + BRIVAN_BUILD_DIR +
                            "' --component docs --prefix '" + prefix.path() + "'");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    std::string pages = prefix.file("share/man");
    EXPECT_TRUE(fs::exists(prefix.file("share/doc/brivan/guide.md")));
    size_t programs = 0;
    for (const auto &entry : fs::directory_iterator(BRIVAN_BIN)) {
        std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++programs;
        std::string source = doc("docs/man/" + name + ".1");
        ASSERT_TRUE(fs::exists(source));
        RunResult lint = run("mandoc -T lint '" + source + "'");
        EXPECT_EQ(lint.status, 0);
        EXPECT_EQ(lint.out + lint.err, "");
        std::string installed = pages + "/man1/" + name + ".1";
        EXPECT_EQ(testutil::read_file(installed), testutil::read_file(source)) << installed;
        if (!have_man) continue;
        RunResult shown = run("MANWIDTH=100 man -M '" + pages + "' -P cat '" + name + "'");
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find(name + " - "), std::string::npos) << shown.out.substr(0, 400);
    }
    EXPECT_GT(programs, 15u);
    // A page whose program is gone would stay in the installation unnoticed.
    for (const auto &entry : fs::directory_iterator(doc("docs/man")))
        EXPECT_TRUE(fs::exists(std::string(BRIVAN_BIN) + "/" + entry.path().stem().string())) << entry.path();
}

// ---- Running what the documents show ---------------------------------------

// A fenced block of a Markdown text, with the words after its opening fence.
struct Fence {
    std::string info;
    std::vector<std::string> lines;
};

std::vector<Fence> fences(const std::string &text) {
    std::vector<Fence> found;
    bool inside = false;
    for (const std::string &line : lines_of(text)) {
        if (line.rfind("```", 0) == 0) {
            if (!inside) found.push_back({trimmed(line.substr(3)), {}});
            inside = !inside;
        } else if (inside) {
            found.back().lines.push_back(line);
        }
    }
    return found;
}

// The text of one "## " section.
std::string section(const std::string &text, const std::string &heading) {
    size_t start = text.find("\n## " + heading + "\n");
    if (start == std::string::npos) return "";
    size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A command of a console block and the lines it shows after it.
struct Shown {
    std::string command;
    std::vector<std::string> lines;
};

std::vector<Shown> console_commands(const std::string &text) {
    std::vector<Shown> shown;
    for (const Fence &f : fences(text)) {
        if (f.info != "console") continue;
        for (const std::string &line : f.lines) {
            if (line.rfind("$ ", 0) == 0)
                shown.push_back({line.substr(2), {}});
            else if (!shown.empty())
                shown.back().lines.push_back(line);
        }
    }
    return shown;
}

// The shown lines, in their order, among the printed ones: "..." stands for
// lines left out, and a line that ends in "..." for any line it begins.
std::string not_printed(const std::vector<std::string> &shown, const std::string &printed) {
    std::vector<std::string> out = lines_of(printed);
    size_t at = 0;
    for (const std::string &raw : shown) {
        std::string want = trimmed(raw);
        if (want == "..." || want.empty()) continue;
        bool prefix = want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0;
        if (prefix) want = trimmed(want.substr(0, want.size() - 3));
        while (at < out.size()) {
            std::string got = trimmed(out[at++]);
            if (prefix ? got.rfind(want, 0) == 0 : got == want) {
                want.clear();
                break;
            }
        }
        if (!want.empty()) return want;
    }
    return "";
}

TEST(Documents, TheReadmesQuickStartPrintsWhatItShows) {
    std::string quick = section(testutil::read_file(doc("README.md")), "Quick start");
    std::vector<Shown> commands = console_commands(quick);
    ASSERT_GE(commands.size(), 5u);
    ScratchDir dir;
    fs::copy_file(doc("examples/fir/fir.c"), dir.file("fir.c"));
    for (const Shown &c : commands) {
        SCOPED_TRACE(c.command);
        // `make demo` installs the build, then runs the demo script on it.
        std::string command = c.command == "make demo"
                                  ? "sh '" + doc("examples/run-demo.sh") + "' '" + BRIVAN_STAGE + "'"
                                  : c.command;
        RunResult r = run(env() + command, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(not_printed(c.lines, r.out), "") << r.out;
    }
}

// The numbers a program prints on the lines that start with the word.
std::vector<double> values(const std::string &printed, const std::string &word) {
    std::vector<double> v;
    for (const std::string &line : lines_of(printed)) {
        std::istringstream in(line);
        std::string first;
        double x;
        if (in >> first && first == word && in >> x) v.push_back(x);
    }
    return v;
}

// Writes the files of the guide's example into the folder and gives their
// names and the commands of the first shell block after them.
std::vector<std::string> write_guide_example(const ScratchDir &dir, std::string *script) {
    std::vector<std::string> written;
    for (const Fence &f : fences(testutil::read_file(doc("docs/guide.md")))) {
        size_t at = f.info.find("file=");
        if (at != std::string::npos) {
            std::string name = f.info.substr(at + 5);
            std::string text;
            for (const std::string &line : f.lines) text += line + "\n";
            testutil::write_file(dir.file(name), text);
            written.push_back(name);
        } else if (f.info == "sh" && script->empty() && !written.empty()) {
            for (const std::string &line : f.lines) *script += line + "\n";
        }
    }
    return written;
}

TEST(Documents, TheGuidesExampleConvertsInEveryStyleAsTheGuideSays) {
    std::string ac_include = AC_TYPES_INCLUDE;
    if (!fs::exists(ac_include + "/ac_fixed.h")) GTEST_SKIP() << "the AC Datatypes headers are not in " << ac_include;
    ScratchDir dir;
    std::string script;
    std::vector<std::string> written = write_guide_example(dir, &script);
    ASSERT_EQ(written, (std::vector<std::string>{"rms.h", "rms.c", "main.c", "rms.ctf"}));
    ASSERT_NE(script.find("brivan -all_algoc"), std::string::npos) << script;

    RunResult original = run("gcc -m32 main.c rms.c -o rms_float -lm && ./rms_float", dir.path());
    ASSERT_EQ(original.status, 0) << original.err;
    std::vector<double> want = values(original.out, "rms");
    ASSERT_EQ(want.size(), 6u) << original.out;
    double peak = 0;
    for (double v : want) peak = std::max(peak, std::fabs(v));

    std::string ac_types = fs::path(ac_include).parent_path().string();
    RunResult r = run(env() + "export AC_TYPES='" + ac_types + "'; set -e\n" + script, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("W603"), std::string::npos) << "a constraint-file line reached nothing";
    // The constraint file's formats hold: integer bits with the sign, fraction bits.
    std::string formats = testutil::read_file(dir.file("result.pfl"));
    for (const char *format : {"!acc 6 14 sfloat ", "!window 1 15 ufloat ", "!lim.gain 1 11 ufloat "})
        EXPECT_NE(formats.find(format), std::string::npos) << format << "\n" << formats;

    for (const char *program : {"rms_ansic", "rms_dsp", "rms_algoc"}) {
        SCOPED_TRACE(program);
        RunResult p = run(std::string("./") + program, dir.path());
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<double> got = values(p.out, "rms");
        ASSERT_EQ(got.size(), want.size()) << p.out;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::fabs(got[i] - want[i]), 0.01 * peak + 1e-6) << "value " << i;
    }
}

// The constraint file the guide shows marks the example by itself: with the
// directive comments taken out of main.c, the check finds the module and
// the evaluation, and every line reaches its function and variable.
TEST(Documents, TheGuidesConstraintFileMarksTheExampleWithoutComments) {
    ScratchDir dir;
    std::string script;
    ASSERT_EQ(write_guide_example(dir, &script).size(), 4u);
    std::string main_c = testutil::read_file(dir.file("main.c"));
    for (const char *comment : {"//brivan module", "//brivan evFunc"}) {
        size_t at = main_c.find(comment);
        ASSERT_NE(at, std::string::npos) << comment;
        main_c.erase(at, std::string(comment).size());
    }
    ASSERT_EQ(main_c.find("brivan"), std::string::npos) << main_c;
    testutil::write_file(dir.file("main.c"), main_c);

    std::vector<Fence> blocks = fences(section(testutil::read_file(doc("docs/guide.md")), "4 The constraint file"));
    ASSERT_FALSE(blocks.empty());
    std::string ctf;
    for (const std::string &line : blocks.front().lines) ctf += line + "\n";
    ASSERT_NE(ctf.find("$def_directive"), std::string::npos) << ctf;
    testutil::write_file(dir.file("all.ctf"), ctf);

    // The ANSI-C style checks the most; the other styles check a subset.
    RunResult r = run(env() + "brivan -s -ansic -ctf all.ctf main.c rms.c", dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("W603"), std::string::npos) << r.out << r.err;
}

// The code spans of the first cell of each row of a table in the text.
std::vector<std::string> first_cell_spans(const std::string &text) {
    std::vector<std::string> spans;
    for (const std::string &line : lines_of(text)) {
        if (line.rfind("| `", 0) != 0) continue;
        std::string cell = line.substr(2, line.find(" | ", 2) - 2);
        // A span opened by two backticks may hold single ones.
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            std::string fence = cell.compare(open, 2, "``") == 0 ? "``" : "`";
            size_t close = cell.find(fence, open + fence.size());
            if (close == std::string::npos) break;
            std::string span = cell.substr(open + fence.size(), close - open - fence.size());
            spans.push_back(fence.size() == 2 ? trimmed(span) : span);
            open = close + fence.size();
        }
    }
    return spans;
}

// Whether the line is the span, "..." standing for any text.
bool shows(const std::string &span, const std::string &line) {
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        size_t at = span.find("...", from);
        pieces.push_back(span.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 3;
    }
    size_t pos = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string &piece = pieces[i];
        if (piece.empty()) continue;
        size_t at = line.find(piece, pos);
        if (at == std::string::npos || (i == 0 && at != 0)) return false;
        pos = at + piece.size();
    }
    return pieces.size() > 1 || trimmed(line) == trimmed(span);
}

// Every line the guide says brivan refuses a run with at the start is the
// line brivan prints for such a run, with status 255.
TEST(Documents, TheGuidesRefusalsAreTheLinesBrivanPrints) {
    std::string refusals = testutil::read_file(doc("docs/guide.md"));
    size_t start = refusals.find("### 9.1 ");
    ASSERT_NE(start, std::string::npos);
    refusals = refusals.substr(start, refusals.find("### 9.2 ") - start);
    std::vector<std::string> spans = first_cell_spans(refusals);
    ASSERT_GE(spans.size(), 12u);

    ScratchDir dir;
    testutil::write_file(dir.file("a.c"), "int main(int argc, char *argv[]) { return 0; }\n");
    testutil::write_file(dir.file("my fir.c"), "int main(int argc, char *argv[]) { return 0; }\n");
    fs::create_directory(dir.file("qel_work"));
    // A brivan run that holds the work folder, as the driver's lock sees it.
    std::string hold = "python3 -c \"import fcntl, os, time; f = open('qel_work/brivan.lock', 'a'); "
                       "fcntl.lockf(f, fcntl.LOCK_EX); open('held', 'w').close(); time.sleep(20)\" & "
                       "while [ ! -e held ]; do sleep 0.05; done; ";
    const std::vector<std::string> commands = {
        "unset BRIVAN; brivan a.c",
        "BRIVAN=/nonexistent brivan a.c",
        "brivan -x a.c",
        "brivan -erate -1 a.c",
        "brivan -ansic -algoc a.c",
        "brivan -Ec -ansic a.c",
        "brivan",
        "brivan 'my fir.c'",
        "brivan -p ../ a.c",
        "BRIVAN_TIME_LIMIT=abc brivan a.c",
        hold + "brivan a.c; status=$?; kill $!; exit $status",
        "brivan -ctf my.ctf a.c",
        "rm -rf qel_work; brivan -i a.c",
    };
    std::vector<std::string> printed;
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        RunResult r = run(env() + command, dir.path());
        EXPECT_EQ(r.status, 255) << r.out << r.err;
        for (const std::string &line : lines_of(r.out + r.err)) printed.push_back(line);
    }
    for (const std::string &span : spans) {
        bool found = std::any_of(printed.begin(), printed.end(), [&](const std::string &l) { return shows(span, l); });
        EXPECT_TRUE(found) << "the guide shows `" << span << "`, which no refused run printed";
    }
}

// The line a stopped run ends with before "command stopped".
std::string stop_line(const std::string &printed) {
    std::vector<std::string> lines = lines_of(printed);
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].rfind("command stopped", 0) == 0) return lines[i - 1];
    return "";
}

// The stop lines of runs that fail in the check, in a phase that lacks an
// earlier one, and in the design's own run are among those the guide lists.
TEST(Documents, TheStopLinesOfFailedRunsAreInTheGuide) {
    std::string stops = testutil::read_file(doc("docs/guide.md"));
    size_t start = stops.find("### 9.2 ");
    ASSERT_NE(start, std::string::npos);
    std::vector<std::string> spans = first_cell_spans(stops.substr(start, stops.find("\n## ", start) - start));
    ASSERT_GE(spans.size(), 15u);

    ScratchDir dir;
    std::string script;
    ASSERT_EQ(write_guide_example(dir, &script).size(), 4u);
    testutil::write_file(dir.file("plain.c"), "int main(int argc, char *argv[]) { return 0; }\n");
    testutil::write_file(dir.file("broken.c"), "int main(int argc, char *argv[]) { return 0 }\n");
    testutil::write_file(dir.file("bad.ctf"), "$def_directive\nfixedP rms.c\n$end_directive\n");
    std::string main_c = testutil::read_file(dir.file("main.c"));
    size_t end = main_c.rfind("return 0;");
    ASSERT_NE(end, std::string::npos);
    fs::create_directory(dir.file("three"));
    fs::create_directory(dir.file("spin"));
    for (const char *name : {"rms.c", "rms.h"}) {
        fs::copy_file(dir.file(name), dir.file(std::string("three/") + name));
        fs::copy_file(dir.file(name), dir.file(std::string("spin/") + name));
    }
    testutil::write_file(dir.file("three/main.c"), std::string(main_c).replace(end, 9, "return 3;"));
    testutil::write_file(dir.file("spin/main.c"),
                         std::string(main_c).replace(end, 9, "{ volatile int spin = 1; while (spin && argc < 5) {} } return 0;"));

    const std::vector<std::pair<std::string, int>> cases = {
        {"brivan plain.c", 254},
        {"brivan broken.c", 254},
        {"brivan -s -ctf bad.ctf main.c rms.c", 254},
        {"brivan -s main.c rms.c >/dev/null && brivan -g main.c rms.c", 251},
        {"brivan -i_na main.c rms.c", 252},
        {"cd three && brivan -s main.c rms.c >/dev/null && brivan -i main.c rms.c", 252},
        {"cd spin && brivan -s main.c rms.c >/dev/null && brivan -i -time_limit 1 main.c rms.c", 252},
    };
    for (const auto &[command, status] : cases) {
        SCOPED_TRACE(command);
        RunResult r = run(env() + command, dir.path());
        EXPECT_EQ(r.status, status) << r.out << r.err;
        std::string line = stop_line(r.out + r.err);
        ASSERT_NE(line, "") << r.out << r.err;
        bool found = std::any_of(spans.begin(), spans.end(), [&](const std::string &s) { return shows(s, line); });
        EXPECT_TRUE(found) << "the guide does not show the stop line\n" << line;
    }
}

} // namespace
