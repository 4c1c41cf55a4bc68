// Every text gastor prints on standard output, in one place.
#pragma once

namespace gas_msg {

// Holds the printf formats and fixed names used by the command-line and expression code, as inline
// constants so that the including sources share one definition. Each caller supplies the
// arguments, so the order and type of the conversions in a text must match its printf calls.
inline constexpr const char kProgram[] = "gastor";
inline constexpr const char kVersion[] = "0.00.44";

inline constexpr const char kBanner[] = "%s [CDFG to C] command (Ver. %s) started...\n";
inline constexpr const char kFinishedOk[] = "%s command finished successfully.\n";
inline constexpr const char kFinishedError[] = "%s command terminated with error.\n";

// The single %s takes the program name.
inline constexpr const char kUsage[] =
    "usage : %s [option's] <cdfg file name> <output file name>\n\n"
    "Option's\n"
    "    -no_incldef     :  Not output include file define\n"
    "    -mfile <prefix> :  Output ->file unit\n"
    "    -dcdfg          :  CDFG -> text dump (dcdfg.txt)\n"
    "    -inc            :  Output <stdio.h>\n"
    "    -help           :  Display usage\n"
    "\n";

inline constexpr const char kIllegalOption[] = "Error : Illegal option '%s'\n";
inline constexpr const char kReadError[] = "Error : read file '%s'\n";
inline constexpr const char kOpenError[] = "Error : file open error '%s'\n";
// A file that opened but could not be written whole.
inline constexpr const char kWriteError[] = "Error : file write error '%s'\n";
inline constexpr const char kNoRoot[] = "Error : Not Root node\n";
inline constexpr const char kOutputFile[] = "Output %s ... \n";

inline constexpr const char kNotSupported[] = "Warning:001:Not support node %d\n";
inline constexpr const char kIllegalTopNode[] = "Warning:002:Illegal node %d %x\n";
inline constexpr const char kIllegalStatement[] = "Warning:004:Illegal node %d\n";
// Takes the node number and then its kind, the latter in hexadecimal.
inline constexpr const char kIllegalExprNode[] = "Warinig:0005:Illegal node %d, %x\n";
inline constexpr const char kPortNotDecl[] = "Error Port NotDecl : %d\n";

// Passed to cdfg_dump as a file name and not printed; the usage text names the same file, so both
// must change together.
inline constexpr const char kDumpFile[] = "dcdfg.txt";

} // namespace gas_msg
