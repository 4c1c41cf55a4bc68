// Every fixed text brivanChk prints besides its coded message table (which is
// in messages.cpp): the tool's names, the usage, the progress lines and the
// summary.
#pragma once

namespace chkmsg {

constexpr char kTool[] = "brivanChk";
constexpr char kRole[] = "Style check";
// Printed as text and not compared anywhere in the version or banner routines.
constexpr char kVersion[] = "0.01.08";

// The first value is the blank-padded field from chk_show_version, not the bare tool name.
constexpr char kVersionLine[] = "%s : Ver.%s\n";
constexpr char kBanner[] = "%s [%s] command (Ver. %s) started...\n";
// Has no newline of its own because the date text brings one.
constexpr char kDate[] = "%s";
// The date already ends in a newline, so the one here leaves an empty line after the finish
// message. The same holds for kFinishOk.
constexpr char kFinishError[] = "%s command terminated with error. %s\n";
constexpr char kFinishOk[] = "%s command finished successfully. %s\n";
constexpr char kSummary[] = "\n%d error(s), %d warning(s).\n";
constexpr char kUnknownCode[] = "Error No.%03d\n";
// The prefixes end without a newline because chk_message prints the coded text right behind them.
constexpr char kPrefixMessage[] = "M%03d:";
constexpr char kPrefixError[] = "E%03d:Error:";
constexpr char kPrefixWarning[] = "W%03d:Warning:";

constexpr char kUsageFirst[] = "usage : %s [option's] <cdfg name> <inf name>\n";
// chk_usage passes each of these lines as a format without values, so a literal percent sign in
// one would have to be doubled.
constexpr const char *kUsageRest[] = {
    "  <cdfg name>  : input cdfg file name\n",
    "  <inf name>   : output inf file name\n",
    "  <option's>\n",
    "    -nochk           : Only output inf file\n",
    "    -title           : display of the title\n",
    "    -version         : display of the version\n",
    "    -help            : display of the usage\n",
    "\n",
};

constexpr char kReading[] = "--- Reading of '%s' file ...\n";
constexpr char kResetNames[] = "--- Reset of file name ...\n";
constexpr char kCheckingProto[] = "--- Checking of proto function ...\n";
constexpr char kMakingTree[] = "--- Makeing of function tree ...\n";
constexpr char kCheckingFunctions[] = "--- Checking of function ...\n";
constexpr char kFreeing[] = "--- Deleteing of used memory ...\n";
constexpr char kEnd[] = "End of brivanChk ...\n";

// The information file: a header comment between two "%%" lines, then the
// records back to back.
constexpr char kInfoCommentMark[] = "%%%%\n";
constexpr char kInfoModulesTitle[] = "+-+-+module(s)+-+-+\n";
// Start and end enclose a name, giving for instance " >> `top()'" on a line of its own.
constexpr char kInfoModuleStart[] = " >> `";
constexpr char kInfoModuleEnd[] = "()'\n";
constexpr char kInfoSubmodules[] = " ...and %d submodule(s).\n";
constexpr char kInfoNoModule[] = " ...no module(only test bench).\n";
constexpr char kInfoHeaderEnd[] = "\n";
constexpr char kInfoSeparator[] = ",";
constexpr char kInfoQuote[] = "\"";
// A lone percent sign is not a complete printf conversion, so this text can only be written as
// data or through %s.
constexpr char kInfoVariable[] = "%";
constexpr char kInfoRecordEnd[] = ";";

} // namespace chkmsg

// Codes of the coded messages, named where the code reads them.
enum CheckCode : int {
    // Each number must have an entry in kTable, or chk_message falls back to the unknown-code
    // line. The reverse is not needed: 510, 526, 531, 536 and 545 stand in the table without a
    // name here.
    E_NO_MEMORY = 451,
    E_READ_FILE = 452,
    E_WRITE_FILE = 453,
    E_BAD_OPTION = 461,
    E_NO_CDFG = 462,
    E_NO_INF = 463,
    E_NO_MAIN = 501,
    E_NO_MODULE = 502,
    E_NO_EVFUNC = 503,
    // Its place comes at the end of the text, but the values are still a file name and a line.
    E_MAIN_ARGS = 504,
    E_POINTER_FUNCTION = 505,
    E_RECURSION = 506,
    E_DIRECTIVE_UNSUPPORTED = 507,
    E_ALLOCATION = 508,
    E_POINTER_CAST = 509,
    E_ARRAY_SIZE = 511,
    E_NOT_DIRECTIVE = 512,
    E_DIRECTIVE_FORMAT = 513,
    // Takes five values: file, line, the faulty part, the directive name and the expected form.
    E_DIRECTIVE_PART = 514,
    E_GLOBAL_UPDATE = 515,
    E_OUTSIDE_CALL = 516,
    // After the place comes the missing directive, then the one that was found.
    E_TRANSLATE_PAIR = 517,
    E_MODULE_RETURN = 518,
    E_MODULE_ARG_OPERATION = 519,
    E_MODULE_ARG_CALL = 520,
    E_MODULE_ARG_POINTER = 521,
    E_POINTER_COUNT = 522,
    // The text has no place, so the values are just the structure name and the member name.
    E_STRUCT_POINTER_MEMBER = 523,
    E_UNION = 524,
    E_LONG_DOUBLE = 525,
    E_PAREN_DECLARATOR = 527,
    E_SWITCH_STATEMENT = 528,
    E_POINTER_DEPTH = 529,
    E_MODULE_ARG_POINTER_ARRAY = 530,
    E_ENUM_UPDATE = 532,
    E_IMPLICIT_DECLARATION = 533,
    E_ARGUMENT_COUNT = 534,
    // The argument number is an int counted from 1 and precedes the function name.
    E_ARGUMENT_TYPE = 535,
    E_MISSING_RETURN = 537,
    // A warning although it stands among the 5xx errors. Its last placeholder is %.0f, so the
    // limit must be passed as a double.
    W_AUTO_SIZE = 538,
    E_STANDARD_FUNCTION = 539,
    E_BIT_FIELD = 540,
    E_FLOAT_LOGIC = 541,
    E_FIXEDP_AND_INT = 542,
    E_FIXEDP_ON_INTEGER = 543,
    E_NOT_DEFINED = 544,
    E_MISPLACED_DIRECTIVE = 546,
    E_FUNCTION_POINTER = 547,
    E_MODULE_ARG_POINTER_ADDRESS = 548,
    E_MODULE_ARG_NOT_REPLAYED = 549,
    W_FLOAT_IF = 601,
    W_FLOAT_LOOP = 602,
    W_NO_TARGET = 603,
};
