// The phase pipeline: check, elaboration, pointer profile, profile, bit
// sizes and output, entered at the start phase and left after the last
// phase the options ask for.
#include <cstdio>
#include <functional>
#include <vector>

#include "build_run.h"
#include "commands.h"
#include "driver.h"
#include "messages.h"
#include "phase_tables.h"
#include "results.h"
#include "shell.h"
#include "stop_reasons.h"
#include "time_limit.h"

namespace {

const DriverSettings &S = g_settings;

const char kWork[] = "qel_work/";
const char kElb[] = "qel_work/elb/";
const char kPa[] = "qel_work/pa/";
const char kPfl[] = "qel_work/pfl/";
const char kSim[] = "qel_work/sim/";
const char kErep[] = "qel_work/erep/";
const char kFix[] = "qel_work/fix/";
const char kOut[] = "qel_work/c/";
const char kCompileDir[] = "qel_work/brivaner_work/";
// drv_copy_evfunc_files() opens a file in qel_work/brivaner_work/ whose name starts with _bvn_,
// spelled out there as a literal, so a change of this folder or prefix has to be made in both
// places.
const char kCopyPrefix[] = "_bvn_";
const char kIncludeInfo[] = "infoinclude.icd";
const char kProfile[] = "./qel_work/profile.pfl";
const char kResult[] = "./qel_work/result.pfl";
const char kErrorFile[] = "qel_work/varsOfBits_error.txt";

// Failure codes of the phases.
constexpr int kCheckFailed = -2, kElaborationFailed = -3, kProfileFailed = -4, kFixFailed = -5,
              kDspFailed = -6, kAlgocFailed = -7, kAnsicFailed = -8;

// How a phase ended: go on with the next one, or return its value.
struct Step {
    bool stop;
    // Becomes the result of drv_run_pipeline() when stop is set: 0 when the run ends early because
    // the options ask for no more, or one of the negative phase codes.
    int code;
};
constexpr Step kGoOn{false, 0};
constexpr Step kDone{true, 0};
Step failed(int code) { return {true, code}; }

void progress(const char *line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// True on exit status 0. The phases chain these calls with ||, so the first command that fails
// keeps the later ones, which work on its files, from starting.
bool run(const std::string &line) { return drv_run_command(line) == 0; }

// The source writer of a stage whose program is compiled: its line asks for
// the translate-off regions to be left out.
bool run_gastor_toff(const std::string &dir, const std::string &graph, const std::string &prefix) {
    // The flag is global and is raised only while the command line is built. It is lowered before
    // the command runs, so the plain drv_cmd_gastor() calls of the elaboration, fix and output
    // stages are built without it.
    drv_gastor_toff = true;
    std::string line = drv_cmd_gastor(dir, graph, prefix);
    drv_gastor_toff = false;
    return run(line);
}

bool hedrin_stage(const char *dir, const char *prefix, const char *suffix, const char *header, bool simulation) {
    return run(drv_cmd_hedrin_write(kWork, dir, kIncludeInfo, prefix, S.input_files, suffix, header, simulation));
}

bool stage_copy(const char *dir, const char *prefix, const char *suffix) {
    // 0 means all went well. On failure the stop reason is set here, so callers only have to
    // return their phase's code.
    if (drv_copy_stage_sources(dir, prefix, S.input_files, suffix, kCompileDir, kCopyPrefix) == 0) return true;
    drv_set_stop_reason(std::string("brivan: the ") + drv_current_phase().phase +
                        " phase stopped: the include restorer left no " + drv_dir(dir) + prefix + "<source>" +
                        suffix + " to compile; this is a fault of brivan, not of the design: please report it "
                        "with the design and the qel_work folder.");
    return false;
}

// The program named by -run stands in for the profile and simulation programs.
bool run_user_program() { return drv_run_design("./" + drv_quote(S.run_program), "./" + S.run_program) == 0; }

// What a phase that a run starts with needs from the earlier phases, and
// the command that makes it.
struct Needs {
    PipelinePhase phase;
    std::vector<const char *> files;
    const char *what;
    const char *command;
};

// A run that starts at a later phase finds what the earlier phases left;
// without it the tools would fail with a message about a file.
bool earlier_phases_ran() {
    // One row for each start phase except the check, which depends on no earlier run. The file
    // names must match what the phases below hand to their commands.
    static const Needs kNeeds[] = {
        {PHASE_ELABORATE, {"qel_work/elb/norvik.cdfg", "qel_work/checkInput.inf"}, "the checked design", "brivan -s"},
        {PHASE_POINTER_PROFILE, {"qel_work/elb/elb_norvik.cdfg", "qel_work/elaboration.inf"},
         "the elaborated design", "brivan -s"},
        {PHASE_PROFILE, {"qel_work/elb/elb_norvik.cdfg", "qel_work/elaboration.inf"}, "the elaborated design",
         "brivan -s"},
        {PHASE_FIX, {"qel_work/elb/elb_norvik.cdfg", "qel_work/profile.pfl"}, "the profile", "brivan -i"},
        {PHASE_OUTPUT, {"qel_work/fix/fix_norvik.cdfg", "qel_work/result.pfl"}, "the bit sizes", "brivan -g"},
    };
    // An output run for SystemC, or with no output kind chosen, reads no tables: output_phase()
    // then only prints its messages or returns.
    if (S.start_phase == PHASE_OUTPUT && (S.opt_systemc || !(S.opt_dsp || S.opt_ansic || S.opt_algoc))) return true;
    for (const Needs &n : kNeeds) {
        if (n.phase != S.start_phase) continue;
        for (const char *file : n.files) {
            if (drv_file_exists(file)) continue;
            drv_set_stop_reason(std::string("brivan: the ") + drv_current_phase().phase + " phase needs " + n.what +
                                " from an earlier run, and " + file + " is missing: run `" + n.command + "` first.");
            return false;
        }
    }
    return true;
}

Step check_phase() {
    drv_set_phase({"check", "brivan"});
    progress(msg::kCheckPhase);
    // Order matters: the checker is given the norvik.cdfg in qel_work/elb/, and the last command
    // deals with the include information that hedrin_stage() and hedrin_output() name again in
    // later phases.
    if (!run(drv_cmd_norvik(kElb, S.input_files)) || !run(drv_cmd_tessel(kElb, "norvik.cfi")) ||
        !run(drv_cmd_checker(kElb, kWork, "norvik.cdfg", "checkInput.inf", false)) ||
        !run(drv_cmd_hedrin_read(kWork, S.input_files, kIncludeInfo)))
        return failed(kCheckFailed);
    return kGoOn;
}

Step elaboration_phase() {
    drv_set_phase({"elaboration", "brivan"});
    progress(msg::kElaborationPhase);
    if (!run(drv_cmd_marnox(kElb, kWork, kElb, "norvik.cdfg", "checkInput.inf", "elb_norvik.cdfg")))
        return failed(kElaborationFailed);
    if (S.dump_step && !run(drv_cmd_dumaro())) return failed(kElaborationFailed);
    if (!run(drv_cmd_gastor(kElb, "elb_norvik.cdfg", "elb_")) ||
        !run(drv_cmd_checker(kElb, kWork, "elb_norvik.cdfg", "elaboration.inf", true)) ||
        !hedrin_stage(kElb, "elb_", "_elb.c", "", false))
        return failed(kElaborationFailed);
    // With opt_v or opt_s the run ends here as a success; otherwise the pointer profile follows.
    return S.opt_v || S.opt_s ? kDone : kGoOn;
}

Step pointer_profile_phase() {
    drv_set_phase({"pointer-profile", "brivan -i"});
    // With opt_na the whole stage is skipped, yet the phase still decides below whether the run
    // ends. The profile phase then depends on tables from an earlier run, which
    // pointer_tables_present() checks.
    if (!S.opt_na) {
        progress(msg::kPointerProfilePhase);
        // Lives only inside this block: the failing return below destroys it, which puts
        // vartab.lst and ptrtab.lst back as they were.
        LastGoodTables tables(PHASE_POINTER_PROFILE);
        // The same chain serves the profile, the simulation and the error report: derive a graph
        // from the elaborated one, write sources from it, restore their includes, copy them to the
        // compile folder, then build and run. Each stage has its own folder, prefix and suffix, so
        // the sources of one do not overwrite those of another.
        if (!run(drv_cmd_lumbra(kElb, kPa, "elb_norvik.cdfg", "bvnpa_norvik.cdfg")) ||
            !run_gastor_toff(kPa, "bvnpa_norvik.cdfg", "bvnpa_") ||
            !hedrin_stage(kPa, "bvnpa_", "_bvnpa.c", "bvnptr.h", false) || !stage_copy(kPa, "bvnpa_", "_bvnpa.c") ||
            drv_build_and_run("run_bvnpa", false) != 0)
            return failed(kProfileFailed);
        tables.keep_new();
    }
    // opt_i_na overrides opt_a here, because such a run still has to do the profile phase, where
    // it ends.
    return S.opt_a && !S.opt_i_na ? kDone : kGoOn;
}

// The profile reads the pointer tables of this run's pointer profile or,
// with -na or -i_na, of an earlier one.
bool pointer_tables_present() {
    for (const char *table : {"qel_work/vartab.lst", "qel_work/ptrtab.lst"}) {
        if (drv_file_exists(table)) continue;
        drv_set_stop_reason(std::string("brivan: the profile phase needs the pointer profile from an earlier run, and ") +
                            table + " is missing: run `brivan -i` (without -na) first.");
        return false;
    }
    return true;
}

Step profile_phase() {
    drv_set_phase({"profile", "brivan -i"});
    progress(msg::kProfilePhase);
    // Tested before the tables are copied aside, so a run that cannot start leaves the earlier
    // profile untouched.
    if (!pointer_tables_present()) return failed(kProfileFailed);
    LastGoodTables tables(PHASE_PROFILE);
    if (!run(drv_cmd_pendor(kElb, kPfl, "elb_norvik.cdfg", "pfl_norvik.cdfg")) ||
        !run_gastor_toff(kPfl, "pfl_norvik.cdfg", "pfl_") ||
        !hedrin_stage(kPfl, "pfl_", "_pfl.cpp", "bvnprofile.h", false) || !stage_copy(kPfl, "pfl_", "_pfl.cpp"))
        return failed(kProfileFailed);
    // With -run the named program is started as it is and nothing is built; otherwise the sources
    // just copied are built and run.
    bool ran = S.run_program.empty() ? drv_build_and_run_profiled("run_pfl", false) == 0 : run_user_program();
    if (!ran) return failed(kProfileFailed);
    // The measured run sets the time limits of the runs after it.
    drv_record_profile_time(drv_last_outcome().seconds);
    tables.keep_new();
    // The copy follows the prefix rule: with the default prefix result_ the user gets
    // ./profile.pfl, with the prefix a_ the file is a_profile.pfl. With bvndat the profile stays
    // in qel_work/ only.
    if (!S.bvndat) drv_copy_profile_result("profile.pfl");
    return S.opt_i_na ? kDone : kGoOn;
}

// After a failed simulation: the error report, a by-product that never
// changes the phase's failure.
void error_report_branch() {
    // fix_phase() deletes this file before it starts, so its presence means that the current run
    // wrote it and not an earlier one.
    if (!S.erep || !drv_file_exists(kErrorFile)) return;
    if (!run(drv_cmd_bvn_erep(kElb, kWork, kErep, "elb_norvik.cdfg", "erep_norvik.cdfg")) ||
        !run_gastor_toff(kErep, "erep_norvik.cdfg", "erep_") ||
        !hedrin_stage(kErep, "erep_", "_erep.c", "bvnerep.h", true) || !stage_copy(kErep, "erep_", "_erep.c"))
        return;
    drv_build_and_run("run_erep", true);
}

Step fix_phase() {
    drv_set_phase({"bit-size", "brivan -g"});
    progress(msg::kFixPhase);
    // A file left by an earlier run would otherwise make error_report_branch() report on errors
    // that this simulation did not have.
    std::remove(kErrorFile);
    LastGoodTables tables(PHASE_FIX);
    const char *graph = "elb_norvik.cdfg";
    // Only the simulation is built from the prt_ graph. The final rumbel step below goes back to
    // elb_norvik.cdfg in either mode.
    if (S.bsim_mode) {
        if (!run(drv_cmd_pardel(kElb, kWork, kElb, graph, "prt_norvik.cdfg"))) return failed(kFixFailed);
        graph = "prt_norvik.cdfg";
    }
    if (!run(drv_cmd_sim_inserter(kElb, kWork, kSim, graph, "elaboration.inf", kProfile, "sim_norvik.cdfg",
                                  S.max_bits)) ||
        !run_gastor_toff(kSim, "sim_norvik.cdfg", "sim_") ||
        !hedrin_stage(kSim, "sim_", "_sim.c", "bvnsim2.h", true) || !stage_copy(kSim, "sim_", "_sim.c"))
        return failed(kFixFailed);
    if (S.run_program.empty()) {
        if (drv_build_and_run_profiled("run_sim", true) != 0) {
            // Runs while the tables object is still alive, so the report works with what the
            // failed simulation left; the last good tables return only when this function is left.
            // A program given by -run gets no such report.
            error_report_branch();
            return failed(kFixFailed);
        }
    } else if (!run_user_program()) {
        return failed(kFixFailed);
    }
    if (!run(drv_cmd_rumbel(kElb, kWork, kFix, "elb_norvik.cdfg", "elaboration.inf", kProfile, kResult,
                            "fix_norvik.cdfg")) ||
        !run(drv_cmd_gastor(kFix, "fix_norvik.cdfg", "fix_")) || !hedrin_stage(kFix, "fix_", "_fix.c", "", false))
        return failed(kFixFailed);
    // Placed after the fixed graph and its sources are written, so that a failure in any step
    // above brings back result.pfl and the files of qel_work/fix together. The output phase reads
    // both and needs them from the same run.
    tables.keep_new();
    // DSP runs do not copy result.pfl out; finish_output() gives them dspout.pfl instead.
    if (!S.opt_all_dsp && !S.opt_dsp && !S.bvndat) drv_copy_profile_result("result.pfl");
    return S.opt_g ? kDone : kGoOn;
}

// The DSP helper headers the back end left, each handed to the include
// restorer when present.
std::string dsp_header_additions() {
    static const char *const kHeaders[] = {"dsp_rnd.h", "dsp_mul.h", "dsp_div.h", "dsp_arith.h", "dsp_mul_dw.h",
                                           "dsp_ecalc.h"};
    std::string text;
    // Tests what is on disk at the moment of the call, so it must not run before the back end has
    // finished writing to qel_work/c/.
    for (const char *header : kHeaders)
        if (drv_file_exists(std::string("./qel_work/c/") + header)) text += std::string(" -add ") + header + " ";
    // With a given prefix the header is named under it: the prefix out/a_ adds
    // out/a_qel_math_sw.h. The name is quoted because a prefix may hold blanks or other characters
    // special to the shell.
    if (drv_has_math_sw_header())
        text += S.prefix_given ? " -add " + drv_quote(S.prefix + "qel_math_sw.h") : " -add qel_math_sw.h ";
    return text;
}

// The common end of every output kind: sources written, restored under the
// prefix with the kind's headers (looked for once the sources are written),
// the unprefixed ones removed, and the results copied out.
Step finish_output(const std::string &graph, const std::function<std::string()> &hedrin_line, int code,
                   bool dsp) {
    // hedrin_line is a function and not a finished string, since its text depends on headers that
    // may appear only during the phase. The || makes sure it is called after the source writer has
    // succeeded, and not at all when that failed.
    if (!run(drv_cmd_gastor(kOut, graph, "")) || !run(hedrin_line())) return failed(code);
    std::vector<std::string> names;
    for (const std::string &source : S.input_files) names.push_back(drv_base_name(source));
    // Uses base names because the sources lie directly in qel_work/c/ whatever folder the inputs
    // came from. This has to come before the copy below, which would otherwise carry the
    // unprefixed files into ./c as well.
    drv_cmd_remove_files(kOut, names);
    // With bvndat nothing is copied out: the results stay in qel_work/c/ and the run still counts
    // as a success.
    if (S.bvndat) return kDone;
    if (drv_copy_output_dir() != 0) {
        drv_set_stop_reason(std::string("brivan: the ") + drv_current_phase().phase +
                            " phase stopped: the output could not be copied into ./c (" + drv_output_copy_problem() +
                            "); ./c was left as it was: make ./c a writable folder and run `" +
                            drv_current_phase().redo + "` again.");
        return failed(code);
    }
    if (dsp) drv_copy_profile_result("dspout.pfl");
    // Comes after drv_copy_output_dir(), which creates ./c when it is absent; the files copied
    // here go into that folder.
    drv_copy_evfunc_files();
    return kDone;
}

std::string hedrin_output(int header_set) {
    return drv_cmd_hedrin_output(kWork, kOut, kIncludeInfo, S.input_files, S.prefix, header_set);
}

Step output_phase() {
    // The progress line is printed only for the full runs, the opt_all_ kinds, and not with
    // bvndat.
    bool announce = (S.opt_all_dsp || S.opt_all_ansic || S.opt_all_algoc || S.opt_all_systemc) && !S.bvndat;
    // Tested first, so it wins over the other kinds: only messages are printed, and no command
    // runs.
    if (S.opt_systemc) {
        std::fputs(msg::kSystemcStart, stdout);
        std::printf(msg::kSystemcDate, drv_now_text().c_str());
        std::fputs(msg::kSystemcDone, stdout);
        std::fflush(stdout);
        return kDone;
    }
    // A prefix that names a folder writes the output files there.
    drv_make_parent_folders(std::string(kOut) + S.prefix + "x");
    // Each kind returns from its own block, so one run makes at most one output, and when several
    // are set DSP goes before ANSI-C and ANSI-C before AlgorithmicC.
    if (S.opt_dsp) {
        drv_set_phase({"DSP output", "brivan -dsp"});
        if (announce) progress(msg::kDspOutput);
        if (!run(drv_cmd_dasvik(kFix, kOut, "fix_norvik.cdfg", "dsp_norvik.cdfg", kResult, kWork, "elaboration.inf")))
            return failed(kDspFailed);
        // The header list is put together inside the lambda, so it is read after dasvik and the
        // source writer are done. The final true asks for dspout.pfl to be copied out.
        return finish_output("dsp_norvik.cdfg", [] { return hedrin_output(0) + dsp_header_additions(); }, kDspFailed,
                             true);
    }
    if (S.opt_ansic) {
        drv_set_phase({"ANSI-C output", "brivan -ansic"});
        if (announce) progress(msg::kAnsicOutput);
        if (!run(drv_cmd_ostrin(kFix, kOut, "fix_norvik.cdfg", "ansi_norvik.cdfg"))) return failed(kAnsicFailed);
        // The header set is 5 when the hardware math header is present and 1 when it is not;
        // AlgorithmicC below uses 4 and 2 in the same way, and DSP always passes 0.
        return finish_output("ansi_norvik.cdfg", [] { return hedrin_output(drv_has_math_hw_header() ? 5 : 1); },
                             kAnsicFailed, false);
    }
    if (S.opt_algoc) {
        drv_set_phase({"AlgorithmicC output", "brivan -algoc"});
        if (announce) progress(msg::kAlgocOutput);
        if (!run(drv_cmd_ormak(kFix, kOut, "fix_norvik.cdfg", "algoc_norvik.cdfg"))) return failed(kAlgocFailed);
        return finish_output("algoc_norvik.cdfg", [] { return hedrin_output(drv_has_math_hw_header() ? 4 : 2); },
                             kAlgocFailed, false);
    }
    return kDone;
}

} // namespace

int drv_run_pipeline() {
    using Phase = Step (*)();
    // Kept in run order, which is also the order of the enum values; the loop below relies on
    // both.
    static const struct {
        PipelinePhase phase;
        Phase run;
    } kPhases[] = {
        {PHASE_CHECK, check_phase},     {PHASE_ELABORATE, elaboration_phase},
        {PHASE_POINTER_PROFILE, pointer_profile_phase}, {PHASE_PROFILE, profile_phase},
        {PHASE_FIX, fix_phase},         {PHASE_OUTPUT, output_phase},
    };
    // Names and failure code for a run that starts at a later phase, used before that phase has
    // set its own. The output row is chosen in the same order of kinds as in output_phase(), so a
    // missing file gives the same code as a failure of the phase itself.
    const struct {
        PipelinePhase phase;
        StopContext names;
        int code;
    } kStart[] = {
        {PHASE_ELABORATE, {"elaboration", "brivan"}, kElaborationFailed},
        {PHASE_POINTER_PROFILE, {"pointer-profile", "brivan -i"}, kProfileFailed},
        {PHASE_PROFILE, {"profile", "brivan -i"}, kProfileFailed},
        {PHASE_FIX, {"bit-size", "brivan -g"}, kFixFailed},
        {PHASE_OUTPUT, {S.opt_dsp ? "DSP output" : S.opt_ansic ? "ANSI-C output" : "AlgorithmicC output", "brivan"},
         S.opt_dsp ? kDspFailed : S.opt_ansic ? kAnsicFailed : kAlgocFailed},
    };
    for (const auto &start : kStart) {
        if (start.phase != S.start_phase) continue;
        // Must come before the check, because earlier_phases_ran() puts the name of the current
        // phase into its stop reason.
        drv_set_phase(start.names);
        if (!earlier_phases_ran()) return start.code;
    }
    for (const auto &p : kPhases) {
        // A start at PHASE_FIX, value 4, skips the values 0 to 3 and runs 4 and then 6. Comparing
        // by order and not by table index keeps the gap at 5 harmless.
        if (p.phase < S.start_phase) continue;
        Step step = p.run();
        if (step.stop) return step.code;
    }
    return 0;
}
