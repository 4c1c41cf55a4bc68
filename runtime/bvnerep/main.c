/* The entry of run_erep: the settings and the error file first, then the
 * design's own main (renamed _main by bvn_erep); the report is written when
 * the program ends, however it ends through exit. A damaged option or error
 * file stops the program before the design runs, without a report. */
#include <stdlib.h>

#include "report_state.h"

extern int _main(int argc, char **argv);

int main(int argc, char **argv) {
    if (bvne_load() != 0) return 1;
    atexit(bvne_write_report);
    return _main(argc, argv);
}
