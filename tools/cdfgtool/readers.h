// cdfgtool's read-back commands for the shared table readers.
#pragma once

int cmd_prof(const char *path);
int cmd_inf(const char *path);
int cmd_vartab();
