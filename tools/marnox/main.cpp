// marnox: the pre-elaborator of the elaborate phase.
#include "elab_main.h"

int main(int argc, char **argv) { return elab_main(argc, argv); }
