// brivan: the program the user starts; it runs every phase of a conversion.
#include "driver.h"

int main(int argc, char **argv) { return drv_main(argc, argv); }
