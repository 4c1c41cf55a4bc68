// The library side of the profiling run-time: its state and the parts that
// share it. Not installed.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kolmar {

// One line of qel_work/unitinfo.lst and what the run saw of it.
struct Unit {
    std::string file, function, name;
    int line = 0;
    bool float_flag = false, signed_flag = true; // as the table gives them
    int count = 1;                               // elements
    int bits = 0, frac_bits = 0;                 // the width the unit may use
    bool has_range = false;
    std::vector<std::string> range;              // in bound order, as written

    int cls = 0;                                 // NumClass, from the first shadow class
    unsigned long long samples = 0;
    bool pos = false, neg = false, nonfinite = false;
    long double max_pos = 0, min_pos = 0, max_neg = 0, min_neg = 0;
};

struct Loop {
    unsigned long long current = 0, max = 0;
};

struct State {
    bool bad = false;      // unitinfo.lst unreadable: the design is not run
    bool finished = false;
    bool failed = false;   // a write went wrong before the end
    pid_t pid = 0;
    std::vector<Unit> units;
    std::map<int, unsigned long long> blocks;
    std::map<int, Loop> loops;
    std::map<std::string, FILE *> watch; // by name; null after a failed open
    FILE *current = nullptr;
    std::set<std::pair<int, long>> warned;
};

// The state, initialised at the first call (binds may come before the
// program entry): tables read, process remembered, tables written at exit.
State &state();

// Counts are written saturated at the largest int: the readers take ints.
constexpr long long kCountMax = 2147483647;

// The files of the run, relative to the design directory.
constexpr char kUnitInfo[] = "qel_work/unitinfo.lst";
constexpr char kBlockTable[] = "qel_work/blktab.lst";
constexpr char kLoopTable[] = "qel_work/loop.lst";
constexpr char kProfile[] = "qel_work/profile.pfl";
constexpr char kWorkDir[] = "qel_work/";

// Every text the run-time prints.
namespace msg {
constexpr char kCannotOpen[] = "cannot open %s";
constexpr char kCannotWrite[] = "cannot write %s";
constexpr char kCannotWriteWatch[] = "cannot write a watch file";
constexpr char kUnitNotWritable[] = "unit %d (%s %s %s) cannot be written into %s";
constexpr char kWarning[] = "warning: ";
} // namespace msg

// Warning kinds, each printed once per place (a unit id, a loop id, ...).
enum Warning { W_UNIT, W_MODE, W_NULL_BIND, W_NULL_VERIFY, W_NO_WATCH, W_UNBOUND_REC, W_WATCH_NUMBER, W_MAP };
void warn(Warning kind, long place);
// "kolmar: <formatted text>" on the standard error stream, followed by
// ": <error text>" when err is not 0.
void say(int err, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Reads qel_work/unitinfo.lst into s.units; false after printing why.
bool read_units(State &s);
// Reads the block ids of qel_work/blktab.lst (the first number of each line;
// a count left by an earlier run is checked and ignored) into s.blocks; a
// missing table is an empty one. False after printing why.
bool read_blocks(State &s);
// The text of qel_work/profile.pfl; false when a record cannot be written.
bool profile_text(const State &s, std::string &text);

// Shadow blocks from the replaced operator new[].
struct HeapBlock {
    size_t bytes = 0;
    size_t elem = 0;     // element size once mapped
    bool numbers = false; // elements are number shadows
    const void *plain = nullptr;
};
std::map<const char *, HeapBlock> &heap_blocks();
std::map<const void *, void *> &heap_plain(); // plain block -> shadow block

} // namespace kolmar
