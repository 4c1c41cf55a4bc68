/* The entry of run_erep: the settings and the error file first, then the
 * design's own main (renamed _main by bvn_erep); the report is written when
 * the program ends, however it ends through exit. */
#include <stdlib.h>

#include "report_state.h"

extern int _main(int argc, char **argv);

int main(int argc, char **argv) {
    bvne_load();
    atexit(bvne_write_report);
    return _main(argc, argv);
}
