// Every text hedrin prints.
#pragma once

namespace hedmsg {

// Holds fixed texts and printf formats as compile-time constants, without any logic. Arguments
// must match a format's conversions in number, type and order.
constexpr char kHelpHint[] = ">>displaying help:`-help'\n";
constexpr char kNoSuchOption[] = "Option:error: '%s'(No such option).\n";
constexpr char kShortOfMemory[] = "hedrin:Error:Short of memory\n";

// These lines carry no line break, unlike the messages above, so the printing code has to add one.
constexpr const char *kUsage[] = {
    ">>hedrin [option('s)] C-files ...",
    "     -help   : displaying help.",
    "     -read   : read  mode.",
    "     -write  : write mode.",
    "     -add <headerFile> : adding header file.",
    "                headerFile : <FILENAME> : adding `#include \"FILENAME\"''",
    "     -inc <incFileName> : include infomation file.",
    "                incFileName : include infomation file name.",
    "     -p <prefix> : prefix specification",
    "                prefix : String that is adhered ahead of output file name.",
    "     -s <suffix> : suffix specification",
    "                suffix : String that is adhered output file name back.",
};

// Lines written in front of a generated file.
constexpr char kAngleInclude[] = "#include <%s>%c";
// The final %c takes one character after the closing quote; the format has no line break of its
// own.
constexpr char kQuotedInclude[] = "#include \"%s\"%c";

// Pieces of the include-information file.
constexpr char kRecordStart[] = "$%s";
// The character comes first: '<' and "stdio.h" give "<stdio.h".
constexpr char kEntry[] = "%c%s";
constexpr char kRecordEnd[] = ";";

} // namespace hedmsg
