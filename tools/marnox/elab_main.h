// The program of the elaborate phase: read the graph, run the passes, write
// the graph.
#pragma once

// The run's settings, filled from the command line. The texts are the
// command-line words themselves.
struct ElabSettings {
    int title = 0;
    int module = 0; // accepted for the driver's sake; nothing reads it
    const char *tmp_prefix = nullptr;
    const char *cast_prefix = nullptr;
    int debug = 0;
    const char *in_cdfg = nullptr;
    const char *in_inffile = nullptr; // required on the command line, never opened
    const char *out_cdfg = nullptr;
};

extern ElabSettings elab_settings;

int elab_main(int argc, char **argv);
// 0 when all three file words were given, else -1.
int elab_parse_options(int argc, char **argv);
void elab_print_banner();
void elab_usage();
[[noreturn]] void elab_out_of_memory();
