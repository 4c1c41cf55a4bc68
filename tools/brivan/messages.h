// Every text the driver prints, in one place.
#pragma once

namespace msg {

// Holds the driver's texts as constants, some printed as they stand and others used as printf
// formats. A format and the call that fills it must agree on the number, order and type of the
// values, so a changed placeholder needs a changed call. Line ends depend on the printer: texts
// meant for drv_error carry none because it adds one, while texts printed directly bring their own
// or leave the line open. Limits quoted in the option forms and the usage text are plain words
// that enforce nothing, so they have to be kept in step with the option checks.
inline constexpr const char *kVersion = "3.00.02";
// Also shown in the help: drv_print_usage puts it into kUsagePrefixLine, so a new default reaches
// the help text without a second edit.
inline constexpr const char *kDefaultPrefix = "result_";

// Has no line end of its own. The date from drv_now_text is printed straight after it and closes
// the line.
inline constexpr const char *kBanner = "Brivane(%s) command started... ";
// Ends its own line, and drv_print_version prints one more line end, which leaves an empty line
// below the version.
inline constexpr const char *kVersionLine = "*** Brivane version %s ***\n";
// Printed directly in front of the message, so the space at its end is what separates the two:
// "Error : No input files."
inline constexpr const char *kErrorLead = "Error : ";
inline constexpr const char *kWarningLead = "Warning : ";
// Must take the same single text as kStopped, since drv_main picks one of the two by the exit code
// and passes the date to either. The date already ends in a line end, so the one here adds an
// empty line.
inline constexpr const char *kFinished = "command finished successfully. %s\n";
inline constexpr const char *kStopped = "command stopped. %s\n";
// Carries its own lead and line end, unlike the texts for drv_error, which would add both a second
// time.
inline constexpr const char *kShortOfMemory = "brivan:Error:Short of memory\n";

// Start-up.
inline constexpr const char *kBrivanNotSet = "The environment variable BRIVAN is not set up. ";
inline constexpr const char *kBrivanWrong = "An error is in the value of an environment variable BRIVAN. ";
inline constexpr const char *kNoInputFiles = "No input files.";
inline constexpr const char *kStdioPath = "%s/libbrivan/include/stdinclude/stdio.h";
// Relative to the folder brivan is started in. The probe writes this file and then opens it by the
// same name, so both uses have to share this constant.
inline constexpr const char *kGppLog = "./qel_work/gpp.log";
// Filled with kGppLog and run by the shell, which does the redirection. The finished command is 34
// characters long and must stay within the 128-byte buffer of drv_probe_gpp_version, or it would
// be cut short.
inline constexpr const char *kGppProbe = "g++ --version > %s";

// Option parsing.
inline constexpr const char *kCheckingOption = ">>> Checking option... %s";
// Takes the option as typed and then the complaint. With kNoSuchOption, an unknown -foo reads:
// option : '-foo' No such option.
inline constexpr const char *kOptionProblem = "option : '%s' %s";
inline constexpr const char *kNoSuchOption = "No such option.";
inline constexpr const char *kDisplayingHelp = "Displaying help: `--help'.\n";
// Starts in mid-sentence, so it needs the option's name in front of it, as kOptionProblem puts it
// there.
inline constexpr const char *kMaxTooLarge = "is too large(Maximum bitsize can allow [0-64]).";
inline constexpr const char *kMaxtTooLarge = "is too large(Maximum-T bitsize can allow [0-64]).";
// The three output formats exclude each other, so each pair of them has a text: this one,
// kAnsicDsp and kAlgocDsp.
inline constexpr const char *kAnsicAlgoc =
    "An ANSI-C output and an AlgorithmicC output cannot be specified simultaneously.";
inline constexpr const char *kAnsicDsp = "An ANSI-C output and a DSP output cannot be specified simultaneously.";
inline constexpr const char *kAlgocDsp =
    "An AlgorithmicC output and a DSP output cannot be specified simultaneously.";
// Takes the option's name with its dash. The -p messages further down repeat this opening with the
// name written in, because they go on to explain the refused prefix.
inline constexpr const char *kMistake = "A mistake is in specification of \"%s\" option.";

// The form each option with a value takes, added to the message of a
// refused value.
struct OptionForm {
    // The name with its leading dash, spelled as on the command line.
    const char *option;
    // Repeats the option's name, so the text can be shown without adding it. It is a plain string
    // and not a format.
    const char *form;
};
// A search here has to compare whole names. Several names begin with another one: -max and -maxt,
// -rnd and -rnd_w, -fdp and -fdp_rnd, -p_tvar and -p. A match on the beginning alone could return
// the wrong form. In the table options, only -n_mathtbl and -n_costbl take an angle: 256:16:360
// fits them, while -n_tantbl takes 256:16. An option that gains a value needs a row here as well
// as its line in kUsage.
inline constexpr OptionForm kOptionForms[] = {
    {"-D", "-D <nameOfMacro>"},
    {"-max", "-max <numOfBit>, a whole number from 1 to 64"},
    {"-maxt", "-maxt <numOfBit>[d], a whole number from 1 to 64"},
    {"-rnd", "-rnd <t|r|e|c|f>"},
    {"-ovf", "-ovf <i|s>"},
    {"-rnd_w", "-rnd_w <numOfBit>, a whole number from 0 to 64"},
    {"-n_mathtbl", "-n_mathtbl <off|on|<numOfTblSize>:<numOfRetBit>:<numOfAngle>> with a size of 64 to 4096 "
                   "(a power of two), 8, 16, 24 or 32 bits and an angle of 90, 180 or 360"},
    {"-n_costbl", "-n_costbl <off|on|<numOfTblSize>:<numOfRetBit>:<numOfAngle>> with a size of 64 to 4096 "
                  "(a power of two), 8, 16, 24 or 32 bits and an angle of 90, 180 or 360"},
    {"-n_tantbl", "-n_tantbl <off|on|<numOfTblSize>:<numOfRetBit>> with a size of 64 to 4096 (a power of two) "
                  "and 8, 16, 24 or 32 bits"},
    {"-n_acostbl", "-n_acostbl <off|on|<numOfTblSize>:<numOfRetBit>> with a size of 64 to 4096 (a power of two) "
                   "and 8, 16, 24 or 32 bits"},
    {"-n_atantbl", "-n_atantbl <off|on|<numOfTblSize>:<numOfRetBit>> with a size of 64 to 4096 (a power of two) "
                   "and 8, 16, 24 or 32 bits"},
    {"-n_atan2tbl", "-n_atan2tbl <off|on|<numOfTblSize>:<numOfRetBit>> with a size of 64 to 4096 (a power of two) "
                    "and 8, 16, 24 or 32 bits"},
    {"-n_sqrttbl", "-n_sqrttbl <on|off|1|2>"},
    {"-fdp", "-fdp <y|n|m>"},
    {"-fdp_rnd", "-fdp_rnd <t|r|e|c|f>"},
    {"-avar_max_size", "-avar_max_size <numOfSize>, a whole number up to 64"},
    {"-erate", "-erate <numOfRate>[:<m|a>], a rate above 0: a percentage of each output's peak value, "
               "or with :a an absolute error"},
    {"-g++", "-g++ <3|4>"},
    {"-ghbit", "-ghbit <2|4|8|16|32|64>"},
    {"-ghrate", "-ghrate <numOfRate>"},
    {"-bx_byte", "-bx_byte <widthOfBits>, a whole number above 0"},
    {"-bx_short", "-bx_short <widthOfBits>, a whole number above 0"},
    {"-bx_int", "-bx_int <widthOfBits>, a whole number above 0"},
    {"-bx_longlong", "-bx_longlong <widthOfBits>, a whole number above 0"},
    {"-bx_accum", "-bx_accum <widthOfBits>, a whole number above 0"},
    {"-bx_bits", "-bx_bits <value1, value2, value3, ..>, rising whole numbers, the first above 0"},
    {"-grun_level", "-grun_level <0|1|2>"},
    {"-p_tvar", "-p_tvar <nameOfPrefix>"},
    {"-p_cvar", "-p_cvar <nameOfPrefix>"},
    {"-erep_o", "-erep_o <nameOfFile>"},
    {"-a_stack", "-a_stack <numOfByte>, a whole number of at least 1024000"},
    {"-i_stack", "-i_stack <numOfByte>, a whole number of at least 1024000"},
    {"-g_stack", "-g_stack <numOfByte>, a whole number of at least 1024000"},
    {"-all_stack", "-all_stack <numOfByte>, a whole number of at least 1024000"},
    {"-ctf", "-ctf <fname>, a readable constraint file"},
    {"-time_limit", "-time_limit <seconds>, a whole number above 0"},
    {"-p", "-p <prefix> made of letters, digits and _ . - #, with / only to name a folder inside the current one"},
};

// Option combinations.
inline constexpr const char *kEcDsp = "-Ec option has not supported DSP.";
inline constexpr const char *kFloatDsp = "-float option has not supported DSP.";
inline constexpr const char *kExModeAlgoc = "-ex_mode option has not supported AlgorithmicC.";
inline constexpr const char *kExModeAnsic = "-ex_mode option has not supported ANSI-C.";
inline constexpr const char *kBxModeAnsic = "-bx_mode option has not supported ANSI-C.";
inline constexpr const char *kEcAnsic = "-Ec option has not supported ANSI-C.";
inline constexpr const char *kFloatAnsic = "-float option has not supported ANSI-C.";
inline constexpr const char *kExModeEc = "Combined use of '-ex_mode' and '-Ec' option has not been supported.";
inline constexpr const char *kExModeFloat = "Combined use of '-ex_mode' and '-float' option has not been supported.";
inline constexpr const char *kBxModeEc = "Combined use of '-bx_mode' and '-Ec' option has not been supported.";
inline constexpr const char *kBxModeFloat = "Combined use of '-bx_mode' and '-float' option has not been supported.";
inline constexpr const char *kExMode2Ec = "Combined use of '-ex_mode2' and '-Ec' option has not been supported.";
inline constexpr const char *kExMode2Float =
    "Combined use of '-ex_mode2' and '-float' option has not been supported.";

// Checks before the work directory is touched.
inline constexpr const char *kBadSourceName =
    "The source file name '%s' holds %s, which brivan's work tables cannot carry: rename the file using "
    "letters, digits and _ . - # only (with / between folders).";
// Takes the prefix and then the same kind of description as kBadSourceName.
inline constexpr const char *kPrefixBadChar =
    "A mistake is in specification of \"-p\" option. '%s' was given, which holds %s; the form is -p <prefix> "
    "made of letters, digits and _ . - #, with / only to name a folder inside the current one.";
// Takes the prefix alone. A folder below the current one is still allowed, which is why the text
// offers out/ beside out_.
inline constexpr const char *kPrefixOutside =
    "A mistake is in specification of \"-p\" option. '%s' was given, which would write the output outside the "
    "current folder; give a prefix such as out_, or a folder inside the current one such as out/.";
// Takes the prefix, the output file and the source, in that order. With -p out/ and the sources
// a.c and out/a.c, the output for a.c would land on the second source.
inline constexpr const char *kPrefixOverSource =
    "A mistake is in specification of \"-p\" option. '%s' was given, which would write %s over the source %s; "
    "choose another prefix.";
// The prefix is what keeps the output files apart from intermediate files of the same names;
// without it, removing the intermediates would take the results too.
inline constexpr const char *kPrefixEmpty =
    "A mistake is in specification of \"-p\" option. '%s' was given, which leaves the output files with the "
    "names of intermediate files that brivan removes; give a prefix such as out_.";
// Takes the variable's value as it was found. The text names the variable itself because the value
// comes from the environment and not from an option the user has just typed.
inline constexpr const char *kBadEnvTimeLimit =
    "The environment variable BRIVAN_TIME_LIMIT is '%s'; the form is a whole number of seconds above 0 "
    "(or leave it unset).";

// Constraint file.
inline constexpr const char *kCheckingCtf = ">>> Checking constarint file ... '%s'\n";
inline constexpr const char *kCtfReadFailed = "Reading of a file went wrong. '%s'\n";

// Work directory.
inline constexpr const char *kPretreatment = "The pretreatment is not performed.";
// The pid is printed with %ld, so the caller must pass a long; a pid_t needs a cast first.
inline constexpr const char *kWorkDirBusy =
    "qel_work/ is in use by another brivan run in this folder (pid %ld); wait until it ends, or stop it, "
    "then run this command again.";
// Says the same without a number, for a holder whose pid is not known. It has no placeholder, so
// the two cannot be swapped without changing the call.
inline constexpr const char *kWorkDirBusyNoPid =
    "qel_work/ is in use by another brivan run in this folder; wait until it ends, or stop it, then run this "
    "command again.";

// The frame of a traced command (BVM=1): a line of 89 dashes above and below.
inline constexpr const char *kTraceStart = "cmd start:%s=>%s\n";
// A count and not a ready-made string, so the code that prints the frame has to repeat the dash
// this many times.
inline constexpr int kTraceDashes = 89;

// Progress lines of the phases.
inline constexpr const char *kCheckPhase = ">>> -s :Checking and analyzing C-files.\n";
inline constexpr const char *kElaborationPhase = ">>>     Elaborating C-files.\n";
inline constexpr const char *kPointerProfilePhase = ">>> -i :Getting pointer profile.\n";
inline constexpr const char *kProfilePhase = ">>> -i :Getting profile.\n";
inline constexpr const char *kFixPhase = ">>> -g :Fixing bitsize.\n";
inline constexpr const char *kDspOutput = ">>> -dsp :Output in C for DSP format.\n";
inline constexpr const char *kAnsicOutput = ">>> -ansic :Output in ANSI-C format.\n";
inline constexpr const char *kAlgocOutput = "> -algoc :Output in C for AlgorithmicC format.\n";
// Opens a line that kSystemcDate and kSystemcDone continue, so the three belong together in this
// order. Output printed between them would land in the middle of the message.
inline constexpr const char *kSystemcStart = ">>> Making output code(SystemC)... ";
inline constexpr const char *kSystemcDate = " %s";
// Two line ends: the first closes the message and the second leaves an empty line after it.
inline constexpr const char *kSystemcDone = "... SystemC code was created.\n\n";

// The usage text, one item per output string. A width of 0 bits is refused
// like any other bad width, so the help says 1-64.
inline constexpr const char *kUsage[] = {
    ">>brivan [option(s)] C-files ...\n",
    "option(s) :(default:-s)\n",
    "  -s :Checking and analyzing C-files.\n",
    "  -i :Getting profile.\n",
    "  -g :Fixing bitsize.\n",
    "  -all_dsp :Running all command for DSP.\n",
    "  -all_algoc :Running all command for AlgorithmicC.\n",
    "  -all_ansic :Running all command for ANSI-C.\n",
    "  -max <maxBitSize> :Specifying default maximum allowed bitsize.\n",
    "                     maxBitSize :Bitsize(1-64).\n",
    "  -maxt <maxBitSize>:Specifying mul maximum allowed bitsize.\n",
    "                     maxBitSize :Bitsize(1-64).\n",
    nullptr, // the -p line, filled with the default prefix
    "             prefix :Connected word ahead of output file name.\n",
    "  -dsp :Output in C for DSP format.\n",
    "  -algoc :Output in C for AlgorithmicC format.\n",
    "  -ansic :Output in ANSI-C format.\n",
    "  -rnd [t|e|r] :Specifying round(default:t).\n",
    "              t :Omitting lower than effective bits.\n",
    "              e :Even number rounding lower than effective bits.\n",
    "              r :Rounding lower than effective bits.\n",
    "  -ovf [i|s] :Specifying overflow(default:i).\n",
    "              i :Omitting upper than effective bits.\n",
    "              s :Setting `1' to all bit.\n",
    "  -arg \"design argument\" :The command argument of a target design is specified. \n",
    "  -ctf <fname> :Constraint condition file specification.\n",
    "  -erate <numOfrate> :Error rate specification. m:mul a:add\n",
    "  -O2, -O1 or -O0 :Getting profile & Fixing bitsize optimize option\n",
    "                         (default : -O2)\n",
    "  -nfloat_store   :float -> used register\n",
    "  -simmode    :Fixing bitsize order, div, mul start.",
    "  (default :div, mul last)\n",
    "  -mul_func :Mul left operation (DSP only)\n",
    "  -div_func :Division -> use subtraction function (DSP only)\n",
    "  --version :Displaying version information.\n",
    "  --help :Displaying help.\n",
    // Every other option, by the phase it concerns; brivan(1) says what each does.
    "other option(s) :(`man brivan' describes each)\n",
    "  run kinds  : -v -a -i_na -na -systemc-- -all_systemc--\n",
    "  sources    : -D<name>[=<value>] -ip <dir> -lp <dir>\n",
    "  check      : -s_nopv -avar_max_size <bytes> -p_tvar <prefix> -p_cvar <prefix>\n",
    "  programs   : -ffloat_store -g++ <3|4> -a_stack <bytes> -i_stack <bytes> -g_stack <bytes>\n",
    "               -all_stack <bytes> -stack_check -no_stack_check -run <program> -time_limit <seconds>\n",
    "  bit sizes  : -mev -amdl -rnd_w <bits> -grun_level <0|1|2> -grun_float -sim_nmleft -bsim_mode\n",
    "               -nbsim_mode -Ec -En -float -f2fx -ghbit <bits> -ghrate <rate> -gwl -gm0 -gm1 -gm2\n",
    "               -ex_mode -simple_mode -lite_mode -bx_mode -bx_mode2 -bx_byte <bits> -bx_short <bits>\n",
    "               -bx_int <bits> -bx_longlong <bits> -bx_accum <bits> -bx_bits <bits,...>\n",
    "               -simdbg -simdbg3 -simdbgf <function> -erep -no_erep -erep_o <file>\n",
    "  math       : -stdmath -s_mathtbl -n_mathtbl <..> -n_costbl <..> -n_tantbl <..> -n_acostbl <..>\n",
    "               -n_atantbl <..> -n_atan2tbl <..> -n_sqrttbl <on|off|1|2>\n",
    "  DSP output : -mul_dword -fdp <y|n|m> -fdp_rnd <t|r|e|c|f> -dsp_nogrp -dsp_tg\n",
    "  results    : -bvndat\n",
    "C-files :C-langage sorce files.",
    "\n",
};
// Stands in for the null entry of kUsage, because it is the one usage line with a value to fill
// in. With the present default it ends in (default:`result_'). The other lines go through fputs,
// so a placeholder put into them would be printed as it stands.
inline constexpr const char *kUsagePrefixLine =
    "  -p prefix :Specifying prefix of output file name(default:`%s').\n";

} // namespace msg
