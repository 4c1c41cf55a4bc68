// rumbel: writes the graph the output phase starts from.
#include "rumbel.h"

int main(int argc, char **argv) { return rum_main(argc, argv); }
