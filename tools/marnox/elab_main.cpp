// marnox's entry: command line, banner, reading, the pass sequence, writing.
#include "elab_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "cdfg.h"
#include "cdfg_temps.h"
#include "messages.h"
#include "modtab.h"
#include "passes.h"
#include "toolkit.h"

// Filled by elab_parse_options and read by elab_main; a null prefix means the option was not
// given.
ElabSettings elab_settings;

void elab_print_banner() {
    std::printf(elab_text::kBanner, elab_text::kTool, elab_text::kVersion);
    std::time_t now = std::time(nullptr);
    // The text from ctime already ends in a newline, so the format adds none.
    std::printf("%s", std::ctime(&now));
}

void elab_usage() {
    std::printf(elab_text::kUsage, elab_text::kTool);
    std::printf("\n");
}

// Must not return: operator new calls its handler again and again until memory is found or the
// handler leaves.
void elab_out_of_memory() {
    std::printf("%s", elab_text::kShortOfMemory);
    std::exit(-1);
}

// Options and file words may come in any order, and the file words are told apart by position
// alone. Settings stored before a failure remain, so the caller can still act on -title or -debug.
int elab_parse_options(int argc, char **argv) {
    ElabSettings &s = elab_settings;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (std::strcmp(word, "-title") == 0) {
            s.title = 1;
        } else if (std::strcmp(word, "-module") == 0) {
            s.module = 1;
        } else if (std::strcmp(word, "-p_tvar") == 0 || std::strcmp(word, "-p_cvar") == 0) {
            // The fourth character tells the two options apart: 't' in "-p_tvar", 'c' in
            // "-p_cvar".
            bool tmp = word[3] == 't';
            if (i + 1 >= argc) {
                std::printf("%s", tmp ? elab_text::kBadTmpPrefix : elab_text::kBadCastPrefix);
                return -1;
            }
            (tmp ? s.tmp_prefix : s.cast_prefix) = argv[++i];
        } else if (std::strcmp(word, "-debug") == 0) {
            s.debug = 1;
        } else {
            // Unknown options count as file words; a fourth (the driver's
            // "-pointer") and later ones are ignored.
            if (files == 0) s.in_cdfg = word;
            else if (files == 1) s.in_inffile = word;
            else if (files == 2) s.out_cdfg = word;
            ++files;
        }
    }
    return files >= 3 ? 0 : -1;
}

int elab_main(int argc, char **argv) {
    // Both handlers are installed before anything else, so that parsing, reading and the passes
    // are covered.
    tk_set_oom_handler(elab_out_of_memory);
    // The passes' own containers report exhausted memory the same way.
    std::set_new_handler(elab_out_of_memory);
    const ElabSettings &s = elab_settings;
    // The result is checked only after the banner, which is thus printed above the usage text too.
    int parsed = elab_parse_options(argc, argv);
    if (s.title || s.debug) elab_print_banner();
    if (parsed != 0) {
        elab_usage();
        return -1;
    }
    // The prefixes have to be set before the passes run, since these create the temporaries;
    // without an option the existing default stays.
    if (s.tmp_prefix) cdx_tmp_prefix = s.tmp_prefix;
    if (s.cast_prefix) cdx_cast_prefix = s.cast_prefix;

    if (s.debug) std::printf(elab_text::kReading, s.in_cdfg);
    CdfgGraph *g = cdfg_read(s.in_cdfg);
    if (!g) {
        std::printf(elab_text::kCannotOpen, s.in_cdfg);
        return -1;
    }

    elab_run_passes(g, s.debug != 0);

    if (s.debug) std::printf(elab_text::kWriting, s.out_cdfg);
    int written = cdfg_write(g, s.out_cdfg);
    // A failed write does not return early: the graph, names and table are still freed, and the
    // failure shows in the exit value.
    if (written != 0) std::printf(elab_text::kCannotWrite, s.out_cdfg);

    if (s.debug) std::printf("%s", elab_text::kFreeing);
    cdfg_free(g);
    cdx_free_names();
    modtab_free();
    return written == 0 ? 0 : -1;
}
