// The directive text parser: one directive text (for example
// "fixedP S 16:8 i.r" or "module prefix=p") read into its kind and the
// values of the kind's fields. It never reports: what it cannot read keeps
// its default, and trailing text is ignored.
#pragma once

enum DirectiveKind : int {
    DIR_INPUT = 0,
    DIR_OUTPUT = 1,
    DIR_FIXEDP = 2,
    DIR_INT = 3,
    DIR_MODULE = 4,
    DIR_UNMODULE = 5,
    DIR_UNROLL = 6,
    DIR_ROLL = 7,
    DIR_EVFUNC = 8,
    DIR_SCALE = 9,
    DIR_TRANSLATE_OFF = 10,
    DIR_TRANSLATE_ON = 11,
};

// The fields a kind does not use stay 0 (null).
struct DirectiveRecord {
    int kind;
    DirectiveRecord *nested; // input, output: the directive after the keyword
    double value;            // output
    double percent;          // output
    int sign;                // fixedP, int: 0 none, 1 S..., 2 U...
    int bits;                // fixedP, int
    int frac;                // fixedP
    int suffix;              // fixedP: the number after '_'
    int ovf;                 // fixedP, int: 1 i..., 0 s..., -1 other or none
    int rnd;                 // fixedP: 0 r..., 1 t..., -1 other or none
    char *name;              // roll
    int no_expand;           // roll: 0 only for ":expand"
    int scale;               // scale
};

// The record of the text, or null when the text is missing or does not
// begin with a keyword (compared exactly, case included). The caller owns
// the record and frees it with chk_free_directive.
DirectiveRecord *chk_parse_directive(const char *text);
// Reads the keyword at the current position and the kind's fields.
DirectiveRecord *chk_parse_directive_word();
DirectiveRecord *chk_new_directive_kind(int kind);
void chk_free_directive(DirectiveRecord *record);
