// Every text marnox prints, in one place.
#pragma once

namespace elab_text {

// The banner and usage lines leave a %s where the command's name goes, but the error texts spell
// it out, so a change here does not reach them.
inline constexpr char kTool[] = "marnox";
inline constexpr char kVersion[] = "0.01.22";

// Needs two string arguments in this order: the command name, then the version.
inline constexpr char kBanner[] = "%s [C Elabration] command (Ver. %s) started...\n";
inline constexpr char kUsage[] = "usage : %s <In-cdfg> <In-inffile> <Out-cdfg> <flg>\n\n";
inline constexpr char kShortOfMemory[] = "marnox :Error : Short of memory\n";
inline constexpr char kBadTmpPrefix[] = "marnox : Error Illegal option '-p_tvar <prifix>'\n";
inline constexpr char kBadCastPrefix[] = "marnox : Error Illegal option '-p_cvar <prifix>'\n";
inline constexpr char kCannotOpen[] = "marnox : Error : Cat't open '%s'\n";
// A graph that cannot be written must fail the run: a later phase would
// otherwise pick up a stale graph from an earlier run.
inline constexpr char kCannotWrite[] = "marnox : Error : Can't write '%s'\n";

inline constexpr char kReading[] = "--- Reading of '%s' file ...\n";
inline constexpr char kWriting[] = "--- Writeing of '%s' file ...\n";
inline constexpr char kFreeing[] = "--- Deleteing of used memory ...\n";

// From here on the lines go through progress(), which prints them with "%s" and only in debug
// mode, so a percent sign in them would come out literally. This one appears after
// elab_conditional_module_calls has already run.
inline constexpr char kModuleList[] = "--- Makeing of module function list's ...\n";
inline constexpr char kNameTable[] = "--- Makeing of name's table ...\n";
inline constexpr char kStatementToBlock[] = "--- Statement to block ...\n";
inline constexpr char kModifyStructure[] = "--- Modify structure ...\n";
// Stands for six passes, from elab_fold_declarations to elab_hoist_case_declarations.
inline constexpr char kConstantExpression[] = "--- Constant expression ...\n";
inline constexpr char kRollInstance[] = "--- Function roll instance ...\n";
// Covers the guarded conditionals and logic flags as well as the splitting that must follow them.
inline constexpr char kDivision[] = "--- Divison  expression ...\n";
inline constexpr char kRemakeDfg[] = "--- Remake dfg node ...\n";
inline constexpr char kDatapath[] = "--- Manage opration -> Datapath ...\n";
inline constexpr char kMulDiv[] = "--- Mul | Div exp -> temporary variable ...\n";
inline constexpr char kInoutDirective[] = "--- Divison inout directive ...\n";

} // namespace elab_text
