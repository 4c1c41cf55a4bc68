// Every text bvn_erep prints, in one place.
#pragma once

namespace erep_text {

inline constexpr char kTool[] = "bvn_erep";
inline constexpr char kVersion[] = "0.00.00";

inline constexpr char kBanner[] = "%s command (Ver. %s) started...\n";
inline constexpr char kEnd[] = "End of bvn_erep ...\n";
inline constexpr const char *kUsage[] = {
    "usage : %s <cdfgFile> <In-varsOfBitFile> ",
    " <Out-cdfgFile> [-o <Out-errReportFile>]\n",
    "   <cdfgFile>      : input cdfg file\n",
    "   <varsOfBitFile> : variable bit error file\n",
    "   <Out-cdfgFile>  : output cdfg file\n",
    "   [-o errReportFile] : Report dump file. default display\n",
    "\n",
};

inline constexpr char kIllegalOption[] = "bvn_erep:Error:Illegal option '%s'\n";
inline constexpr char kShortOfMemory[] = "selvik :Error : Short of memory\n";
inline constexpr char kCannotOpen[] = "bvn_erep : Error : Cat't open '%s'\n";
// A graph that cannot be written fails the run, so that the driver does not
// build the report from a stale graph of an earlier run.
inline constexpr char kCannotWrite[] = "bvn_erep : Error : Can't write '%s'\n";

inline constexpr char kReading[] = "--- Reading of '%s' file ...\n";
inline constexpr char kLinking[] = "--- Linking of variable to cdfg ...\n";
inline constexpr char kInserting[] = "--- Inserting Expectation function  ...\n";
inline constexpr char kWriting[] = "--- Writeing of '%s' file ...\n";
inline constexpr char kFreeing[] = "--- Deleteing of used memory ...\n";

inline constexpr char kOptionFile[] = "./qel_work/bvnerep_opt.txt";
inline constexpr char kConstantTable[] = "./qel_work/simconst.lst";

// The bit-size error file reader.
inline constexpr char kErrorFileOpen[] = "bvnerep : Error : Cat't open '%s'\n";
inline constexpr char kErrorFileSyntax[] = "bvnerep:syntax error '%s' line=%d\n";
// Why a line of the error file was refused, beyond its grammar.
inline constexpr char kErrorFileWhy[] = "bvnerep: %s\n";

} // namespace erep_text
