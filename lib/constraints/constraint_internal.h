// What the parts of the constraint file reader share among themselves.
#pragma once

#include "constraint_file.h"

// Mode flags: handlers of a section whose flag is off accept their line
// without reading it.
extern int ctf_directives_on;
extern int ctf_options_on;
// The reader's line count: line ends read so far in the current file.
extern int ctf_line_count;

// The usage text reported when the current line is rejected.
void ctf_set_message(const char *text);
// Makes the top-level table current again (the end of a section).
void ctf_enter_top_level();
// Makes a section's table current.
void ctf_enter_table(const ConstraintKeyword *table);

extern const ConstraintKeyword ctf_option_table[];
extern const ConstraintKeyword ctf_directive_table[];

// Releases the slots and the directive lists.
void ctf_free_options();
void ctf_free_directives();

// A checked copy of a text; null only when memory ran out and the program
// registered no handler that ends it.
char *ctf_copy(const char *text);
