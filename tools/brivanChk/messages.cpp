// The coded message module: one table of every report, the routine that
// prints and counts them, and the version, banner and finish lines.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "checker.h"
#include "messages.h"

namespace {

// Texts that concern a place in the sources begin with "%s:%d:" (file name
// and line of the node concerned), texts that concern the whole run with "::".
const CheckMessage kTable[] = {
    {451, CHK_ERROR, "::Reservation of a memory went wrong.\n"},
    {452, CHK_ERROR, "::Reading of a file went wrong. '%s'\n"},
    {453, CHK_ERROR, "::Writing of a file went wrong. '%s'\n"},
    {461, CHK_ERROR, "::Invalid option name '%s'.\n"},
    {462, CHK_ERROR, "::Please specify an input CDFG file. \n"},
    {463, CHK_ERROR, "::Please specify an output INF file. \n"},
    {501, CHK_ERROR, "::A main function is not found.\n"},
    {502, CHK_ERROR, "::A module directive specification function call is not found.\n"},
    {503, CHK_ERROR, "::An evaluation function is not found.(evFunc directive)\n"},
    {504, CHK_ERROR, "::The argument of a main function is 'main (int argc and char *argv[])'. 'main' is at %s:%d.\n"},
    {505, CHK_ERROR, "%s:%d:Function '%s' is a pointer type. It is outside support.\n"},
    {506, CHK_ERROR, "%s:%d:Function '%s' is a recursive call. It is outside support.\n"},
    {507, CHK_ERROR, "%s:%d:Directive '%s' has not supported.\n"},
    {508, CHK_ERROR, "%s:%d:Dynamic memory allocation has not supported.\n"},
    {509, CHK_ERROR, "%s:%d:The pointer cast has not supported.\n"},
    {510, CHK_ERROR, "%s:%d:Variable declaration in the middle of syntax has not been supported.'%s'\n"},
    {511, CHK_ERROR, "%s:%d:Array size of variable '%s' cannot be decided.\n"},
    {512, CHK_ERROR, "%s:%d:Directive '%s' is not a directive.\n"},
    {513, CHK_ERROR, "%s:%d:The format of directive '%s' is different.\n"},
    {514, CHK_ERROR, "%s:%d:'%s' of directive '%s is unusual. The form is %s.\n"},
    {515, CHK_ERROR, "%s:%d:Global variable '%s' is updated out of the object for analysis.\n"},
    {516, CHK_ERROR, "%s:%d:Function '%s' is called from the outside of the object for analysis.\n"},
    {517, CHK_ERROR, "%s:%d:There is no %s directive to a translate_off %s.\n"},
    {518, CHK_ERROR, "%s:%d:The return value of '//brivan module' function has not supported. \n"},
    {519, CHK_ERROR,
     "%s:%d:The operation of the argument of '//brivan module' function call has not supported. Computed: %s of "
     "'%s'; pass a plain variable instead, computed before the call.\n"},
    {520, CHK_ERROR,
     "%s:%d:The func call of the argument of '//brivan module' function call has not supported.\n"},
    {521, CHK_ERROR,
     "%s:%d:The pointer variable of the argument of '//brivan module' function call has not supported.\n"},
    {522, CHK_ERROR, "%s:%d:The pointer variable '%s' has not supported more than one.\n"},
    {523, CHK_ERROR, "Structure object '%s' has pointer member '%s'. It has not supported. \n"},
    {524, CHK_ERROR, "%s:%d:union has not supported.\n"},
    {525, CHK_ERROR, "%s:%d:The long double type has not been supported. '%s'\n"},
    {526, CHK_ERROR, "%s:%d:Two or more specification of a module directive has not been supported. \n"},
    {527, CHK_ERROR,
     "%s:%d:'int (*var)[]; or int *(var*);' Variable declaration, has not been supported. '%s'\n"},
    {528, CHK_ERROR, "%s:%d:The syntax of '%d' line in switch has not been supported.\n"},
    {529, CHK_ERROR,
     "%s:%d:A pointer and a pointer array serve as support to two dimensions (**p, *p[x]). '%s' \n"},
    {530, CHK_ERROR,
     "%s:%d:Use of a pointer array has not been supported to the argument of the call for analysis. '%s' \n"},
    {531, CHK_ERROR, "%s:%d:Comparison of an address has not been supported.\n"},
    {532, CHK_ERROR, "%s:%d:The renewal of the enum variable '%s' has not been supported.\n"},
    {533, CHK_ERROR, "%s:%d:Implicit declaration of function '%s'\n"},
    {534, CHK_ERROR, "%s:%d:too many arguments to function '%s'\n"},
    {535, CHK_ERROR, "%s:%d:cannot convert argument '%d' to '%s'\n"},
    {536, CHK_ERROR,
     "%s:%d:Please give a dynamic memory allocation as a description style of 'p = malloc(char*) ().'\n"},
    {537, CHK_ERROR, "%s:%d:control reaches end of non-void function '%s'\n"},
    {538, CHK_WARNING, "%s:%d:The size of an auto variable is too large. '%s' > %.0f\n"},
    {539, CHK_ERROR, "%s:%d:Standard function '%s' has not supported.\n"},
    {540, CHK_ERROR, "%s:%d:Specification of the bit field has not been supported. '%s'\n"},
    {541, CHK_ERROR, "%s:%d:The operation &&, || of a floating decimal point has not supported.\n"},
    {542, CHK_ERROR, "%s:%d:'%s' directive, 'fixedP' and 'int' defined.\n"},
    {543, CHK_ERROR, "%s:%d:'%s' directive, 'fixedP' is defined as the integer type variable.\n"},
    {544, CHK_ERROR, "%s:%d:'%s' directive, '%s' is not defined.\n"},
    {545, CHK_ERROR, "::'bvn_evfunc.tmpl' is not in a current directory. Please copy or create.\n"},
    {546, CHK_ERROR, "%s:%d:'%s' directive here is invalid.\n"},
    {547, CHK_ERROR, "%s:%d:The function pointer '%s' has not supported.\n"},
    {548, CHK_ERROR,
     "%s:%d:The address of the pointer variable '%s' of the argument of '//brivan module' function call has not "
     "supported.\n"},
    {549, CHK_ERROR,
     "%s:%d:The argument '%s' of '//brivan module' function '%s' cannot be replayed by the test bench of -amdl: "
     "%s.\n"},
    {601, CHK_WARNING,
     "%s:%d:Floating point arithmetic is contained in the conditions of if. An unusual end may be carried "
     "out when a result does not suit.\n"},
    {602, CHK_WARNING,
     "%s:%d:Floating point arithmetic is contained in the end conditions of a loop. An unusual end may be "
     "carried out when a result does not suit.\n"},
    {603, CHK_WARNING, "%s:%d:. There is no target.\n"},
    {-1, 0, nullptr},
};

// Points at the table in use and stays null until chk_message_setup runs. Without a table every
// code except CHK_PLAIN comes out as an unknown code and counts as an error.
const CheckMessage *g_table = nullptr;
// Both totals only grow between resets, so a pass can tell whether it reported errors by comparing
// the count before and after, as chk_check_prototypes does.
int g_errors = 0;
int g_warnings = 0;

// The text from ctime already ends in a newline, and the fallback supplies one too, so a line
// built on kDate is always ended. The text lies in a static buffer that a later ctime call may
// overwrite: print it at once and do not keep the pointer.
const char *date_text() {
    std::time_t now = std::time(nullptr);
    const char *text = std::ctime(&now);
    return text ? text : "\n";
}

} // namespace

// Only hands out the built-in table; it takes effect once it is passed to chk_message_setup.
const CheckMessage *chk_message_table() { return kTable; }

// The table is kept by pointer and not copied, so it must outlive every later message, and it must
// end in an entry with code -1. Mode 1 also clears both totals; with another mode the counts carry
// on across a change of table.
void chk_message_setup(int mode, const CheckMessage *table) {
    g_table = table;
    if (mode == 1) g_errors = g_warnings = 0;
}

int chk_error_count() { return g_errors; }
int chk_warning_count() { return g_warnings; }

// Searches from the front, so the first of two entries with the same code wins. The closing -1 is
// tested before the entry is compared, hence looking up -1 itself gives null.
const CheckMessage *chk_find_message(int code) {
    if (!g_table) return nullptr;
    for (const CheckMessage *m = g_table; m->code != -1; ++m)
        if (m->code == code) return m;
    return nullptr;
}

// The values after the code must match the placeholders of its text in number, order and type,
// because the compiler cannot check them against the table. Code 506, for example, needs a file
// name, an int line and a function name.
void chk_message(int code, ...) {
    va_list args;
    va_start(args, code);
    // For CHK_PLAIN the first value is the format itself. Such output gets no prefix and is not
    // counted.
    if (code == CHK_PLAIN) {
        // Taking the format out moves args on by one, so vprintf starts with the first real value.
        const char *format = va_arg(args, const char *);
        std::vprintf(format, args);
        va_end(args);
        return;
    }
    const CheckMessage *m = chk_find_message(code);
    // Without an entry the types of the values are unknown, so they are left unread and only the
    // code is printed. It counts as an error: code 999 gives "Error No.999" and raises g_errors by
    // one.
    if (!m) {
        std::printf(chkmsg::kUnknownCode, code);
        ++g_errors;
        va_end(args);
        return;
    }
    // The kind in the table, not the range of the number, decides prefix and counter. The prefix
    // has no line end, so the text follows directly: 461 with "-x" prints "E461:Error:::Invalid
    // option name '-x'.".
    switch (m->kind) {
    case CHK_MESSAGE: std::printf(chkmsg::kPrefixMessage, code); break;
    case CHK_ERROR:
        std::printf(chkmsg::kPrefixError, code);
        ++g_errors;
        break;
    case CHK_WARNING:
        std::printf(chkmsg::kPrefixWarning, code);
        ++g_warnings;
        break;
    // An entry of another kind is printed without prefix and without being counted.
    default: break;
    }
    std::vprintf(m->text, args);
    va_end(args);
}

void chk_show_version(const char *tool, const char *version) {
    // The name stands in a 20-character field of blanks from position 4.
    char field[21];
    std::memset(field, ' ', 20);
    field[20] = '\0';
    // From position 4 a 20-character field has room for 16, so a longer name is cut and the
    // terminator in field[20] survives.
    size_t length = std::min<size_t>(std::strlen(tool), 16);
    // No terminator is copied with the name, which keeps the blanks behind it: "brivanChk" gives 4
    // blanks, 9 letters and 7 blanks, and the version always starts in the same column.
    std::memcpy(field + 4, tool, length);
    chk_message(CHK_PLAIN, chkmsg::kVersionLine, field, version);
}

void chk_show_banner(const char *tool, const char *role, const char *version) {
    chk_message(CHK_PLAIN, chkmsg::kBanner, tool, role, version);
    chk_message(CHK_PLAIN, chkmsg::kDate, date_text());
}

// Any nonzero value of errors selects the error line; the number itself is not printed.
void chk_show_finish(const char *tool, int errors) {
    chk_message(CHK_PLAIN, errors ? chkmsg::kFinishError : chkmsg::kFinishOk, tool, date_text());
}

// Gives an empty string instead of null, since callers hand the result straight to a %s
// placeholder.
const char *chk_file_of(CdfgGraph *graph, int32_t node) {
    const char *name = cdfg_file_name(graph, node);
    return name ? name : "";
}

// Chooses the node whose place a report names: the directive if it has both a non-empty file name
// and a positive line, otherwise the owner. Callers take file and line from the one returned node,
// so the two cannot come from different places. A directive of 0 gives the owner.
int32_t chk_directive_place(CdfgGraph *graph, int32_t directive, int32_t owner) {
    const char *file = directive ? cdfg_file_name(graph, directive) : nullptr;
    return file && *file && cdfg_line(graph, directive) > 0 ? directive : owner;
}

// Like chk_file_of, turns a missing string attribute into an empty one so that it can be printed.
const char *chk_text_of(CdfgGraph *graph, int32_t node, int32_t attr) {
    const char *text = cdfg_get_string(graph, node, attr);
    return text ? text : "";
}
