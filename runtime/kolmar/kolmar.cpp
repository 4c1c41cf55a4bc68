// The profiling run-time's state, program entry and end, and the hooks the
// instrumented design calls.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "bvnprofile.h"
#include "lib.h"
#include "pfl_write.h"

// Keeps one State for the whole run, which the hooks called by the design update and finish()
// turns into files. state() creates it on first use and loads the unit and block tables. Binds,
// records and verifies go through span(), which resolves a unit number to a tag and an element
// count; the loop, block and watch hooks change counters or the current watch stream directly.
// finish_status() ends the run, called either after the design's main returns or from the exit
// handler.
extern char **environ;

namespace kolmar {

namespace {

State *g_state = nullptr;

// Covers a design that calls exit() itself. After a normal return finish() has already run and
// reports true, so the status stays as it was. A handler cannot change the status by calling
// exit() again, hence _exit, which skips stdio flushing and needs the fflush before it.
void at_exit() {
    if (finish_status(0) != 0) {
        std::fflush(nullptr);
        _exit(1);
    }
}

void init(State &s) {
    s.pid = getpid();
    if (!read_units(s) || !read_blocks(s)) {
        s.bad = true;
        return;
    }
    // Registered only once both tables are read; after a failed read there is nothing to write and
    // start() returns 1.
    std::atexit(at_exit);
}

const char *warning_text(Warning kind) {
    switch (kind) {
    // The texts of the warnings, each with the place as its one number.
    case W_UNIT: return "unknown unit %ld, bound without one";
    case W_MODE: return "bad bind mode for unit %ld, taken as 0";
    case W_NULL_BIND: return "bind of unit %ld to a null address";
    case W_NULL_VERIFY: return "verify of unit %ld at a null address";
    case W_NO_WATCH: return "record of unit %ld outside a watch file";
    case W_UNBOUND_REC: return "record of unit %ld from an unbound shadow";
    case W_WATCH_NUMBER: return "watch file number %ld is neither 1 nor 2";
    case W_MAP: return "shadow block at %#lx was not made by new[]";
    }
    // Reached for a kind without a text of its own; the place is still printed.
    return "%ld";
}

unsigned long long saturated(unsigned long long n) { return n > (unsigned long long)kCountMax ? kCountMax : n; }

bool write_table(const char *path, const std::string &text) {
    int err = pfl_write_file(path, text);
    if (err) say(err, msg::kCannotWrite, path);
    return err == 0;
}

// Writes every file; true when nothing was lost. Only the process that
// started the run writes, and only once.
bool finish() {
    State *s = g_state;
    // A forked child has another pid and writes nothing. A second call returns true, so a loss is
    // reported by the first call alone.
    if (!s || s->bad || s->finished || getpid() != s->pid) return true;
    s->finished = true;
    // Starts from the watch-file failures noted during the run, so they affect the exit status
    // too.
    bool ok = !s->failed;
    for (auto &w : s->watch)
        if (w.second && std::fclose(w.second) != 0) {
            say(errno, msg::kCannotWrite, (kWorkDir + w.first).c_str());
            ok = false;
        }
    s->watch.clear();
    // The streams are closed now; a hook that runs later must find no current file rather than a
    // dangling one.
    s->current = nullptr;

    std::string profile;
    if (!profile_text(*s, profile)) ok = false;
    // &= does not short-circuit, so the remaining tables are still written after one fails.
    ok &= write_table(kProfile, profile);

    std::string blocks;
    char line[64];
    for (const auto &b : s->blocks) {
        std::snprintf(line, sizeof line, "%d %llu\n", b.first, saturated(b.second));
        blocks += line;
    }
    ok &= write_table(kBlockTable, blocks);

    std::string loops;
    for (const auto &l : s->loops) {
        std::snprintf(line, sizeof line, "%d %llu\n", l.first, saturated(l.second.max));
        loops += line;
    }
    ok &= write_table(kLoopTable, loops);
    return ok;
}

// The number-shadow block holding self, as elements from self to its end;
// -1 when self is not the start of an element of such a block.
long heap_extent(const void *self, size_t self_size) {
    auto &blocks = heap_blocks();
    if (blocks.empty()) return -1;
    const char *p = static_cast<const char *>(self);
    // upper_bound gives the first block starting after p, so the one before it is the only
    // candidate. For a 48-byte block of 12-byte elements and self at offset 24, the result is (48
    // - 24) / 12 = 2.
    auto it = blocks.upper_bound(p);
    if (it == blocks.begin()) return -1;
    --it;
    const HeapBlock &b = it->second;
    size_t offset = size_t(p - it->first);
    if (!b.numbers || b.elem != self_size || offset >= b.bytes || offset % self_size) return -1;
    return long((b.bytes - offset) / self_size);
}

int span(State &s, int unit, const void *self, size_t self_size, int cls, unsigned *tag) {
    int count = 1;
    *tag = 0;
    if (unit >= 0 && size_t(unit) < s.units.size()) {
        Unit &u = s.units[size_t(unit)];
        // The first shadow class to touch a unit fixes its number class; later ones leave it
        // alone.
        if (!u.cls) u.cls = cls;
        count = u.count;
        *tag = unsigned(unit) + 1;
    } else if (!s.bad) {
        warn(W_UNIT, unit);
    }
    // Inside a number-shadow block from new[] the rest of the block replaces the unit's own count,
    // even for an unknown unit.
    long extent = heap_extent(self, self_size);
    return extent >= 0 ? int(extent) : count;
}

} // namespace

State &state() {
    // g_state is set before init() runs, so a nested call to state() gets the same object.
    // Creating it on demand also serves hooks run by static constructors, before start().
    if (!g_state) {
        g_state = new State;
        init(*g_state);
    }
    return *g_state;
}

void warn(Warning kind, long place) {
    State &s = state();
    // The pair of kind and place is the key, so a bad unit used in a loop is reported once per
    // kind.
    if (!s.warned.insert({int(kind), place}).second) return;
    std::string format = std::string(msg::kWarning) + warning_text(kind);
    say(0, format.c_str(), place);
}

void say(int err, const char *format, ...) {
    std::fputs("kolmar: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // Callers pass errno as an argument, which saves its value before the output calls above can
    // change it; 0 leaves the system text out.
    if (err) std::fprintf(stderr, ": %s", std::strerror(err));
    std::fputc('\n', stderr);
}

int bind_plan(int unit, const void *self, size_t self_size, int cls, const void *addr, int *mode, unsigned *tag) {
    State &s = state();
    int n = span(s, unit, self, self_size, cls, tag);
    if (*mode < 0 || *mode > 3) {
        warn(W_MODE, unit);
        *mode = 0;
    }
    if (!addr) {
        warn(W_NULL_BIND, unit);
        // Zero elements keep the caller's loop from touching the null address, though the unit's
        // class and tag are already settled by then.
        return 0;
    }
    return n;
}

int unit_span(int unit, const void *self, size_t self_size, int cls, unsigned *tag) {
    return span(state(), unit, self, self_size, cls, tag);
}

bool rec_open(int unit) {
    if (state().current) return true;
    warn(W_NO_WATCH, unit);
    return false;
}

void rec_write(const void *bytes, size_t n) {
    State &s = state();
    if (!s.current || std::fwrite(bytes, 1, n, s.current) == n) return;
    // A full disk would fail on every record, so the message is given only while the run is not
    // yet marked failed.
    if (!s.failed) say(errno, msg::kCannotWriteWatch);
    s.failed = true;
}

void warn_unbound_rec(int unit) { warn(W_UNBOUND_REC, unit); }
void warn_null_verify(int unit) { warn(W_NULL_VERIFY, unit); }

size_t heap_map(const void *shadow, size_t elem_size, bool numbers, const void *plain) {
    auto &blocks = heap_blocks();
    auto it = blocks.find(static_cast<const char *>(shadow));
    if (it == blocks.end() || !elem_size) {
        warn(W_MAP, long(reinterpret_cast<unsigned long>(shadow)));
        return 0;
    }
    HeapBlock &b = it->second;
    // Zeroed elements are unbound and have no unit. This must come before the caller ties them to
    // plain elements, which it does with the count returned here.
    std::memset(const_cast<char *>(it->first), 0, b.bytes);
    b.elem = elem_size;
    b.numbers = numbers;
    b.plain = plain;
    // A later mapping of the same plain address replaces the earlier one; operator delete[] drops
    // the entry only if it still points to the freed block.
    if (plain) heap_plain()[plain] = const_cast<char *>(it->first);
    return b.bytes / elem_size;
}

void *heap_shadow_of(const void *plain) {
    if (!plain) return nullptr;
    auto &map = heap_plain();
    // Only the exact start address of a plain block matches; a pointer into its middle gives null.
    auto it = map.find(plain);
    return it == map.end() ? nullptr : it->second;
}

void loop_enter(int id) {
    // Only the running count restarts. Entering a loop three times with 3, 5 and 2 iterations
    // leaves a maximum of 5.
    state().loops[id].current = 0;
}

void loop_iter(int id) {
    Loop &l = state().loops[id];
    if (++l.current > l.max) l.max = l.current;
}

void block_hit(int id) { ++state().blocks[id]; }

void watch_on(int n, const char *name) {
    State &s = state();
    // The number is only checked; the name alone selects the file, and a wrong number does not
    // stop the call.
    if (n != 1 && n != 2) warn(W_WATCH_NUMBER, n);
    std::string key = name ? name : "";
    auto it = s.watch.find(key);
    if (it == s.watch.end()) {
        // The first use in this run starts the file afresh; later calls
        // continue it.
        std::string path = kWorkDir + key;
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) {
            say(errno, msg::kCannotOpen, path.c_str());
            s.failed = true;
        }
        // A failed open is stored as a null stream, so the same name is not tried again and
        // records meant for it end in the rec_open warning.
        it = s.watch.emplace(key, f).first;
    }
    s.current = it->second;
}

// The stream stays open, so a later watch_on with the same name continues it; finish() closes it.
void watch_off() { state().current = nullptr; }

int start() { return state().bad ? 1 : 0; }

int finish_status(int status) {
    // Runs whatever the status is, so a design that fails still gets its tables.
    bool ok = finish();
    return status == 0 && !ok ? 1 : status;
}

char **environment() { return environ; }

} // namespace kolmar
