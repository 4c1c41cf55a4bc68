// What the user keeps is copied out of qel_work/; the intermediate .p files
// beside the sources are removed after every run that reached the phases.
#include "driver.h"
#include "shell.h"

int drv_remove_intermediates() {
    int status = 0;
    for (const std::string &source : g_settings.input_files)
        status |= drv_shell(std::string("rm") + " -f " + drv_quote(source + ".p"));
    return status;
}
