// rumbel: reads the elaborated graph, the information file and both profile
// results (each must be readable), sets the error rate and writes the graph
// for the output phase.
#include "rumbel.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "info_file.h"
#include "messages.h"
#include "profile_result.h"
#include "tabread.h"
#include "toolkit.h"

namespace {

// The longest first line taken as a rate: the line reader of the format
// reads 127 characters, and a longer line cut there would be another number.
constexpr size_t kMaxRateLength = 127;

int cannot_open(const char *path) {
    std::fprintf(stderr, rum_text::kError, path, rum_text::kCannotOpen);
    return -1;
}

// The first line of the rate file, trimmed; false (after a warning) when the
// file holds no usable rate, false without a message when there is no file.
bool read_error_rate(std::string &rate) {
    FILE *file = std::fopen(rum_text::kErrorRateFile, "r");
    if (!file) return false;
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    std::fclose(file);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxRateLength) {
        std::fprintf(stderr, rum_text::kRateTooLong, rum_text::kErrorRateFile, static_cast<int>(kMaxRateLength));
        return false;
    }
    size_t first = line.find_first_not_of(" \t");
    size_t last = line.find_last_not_of(" \t");
    rate = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    // The literal goes into the design's source as it is: it must also be
    // a number a double holds.
    long double value;
    if (!rum_is_decimal_literal(rate) || tabnum_real(rate.c_str(), 0, DBL_MAX, &value) != TABNUM_OK) {
        std::fprintf(stderr, rum_text::kRateNotNumber, rum_text::kErrorRateFile, rate.c_str());
        return false;
    }
    return true;
}

void set_initialiser(CdfgGraph *graph, int32_t declaration, const std::string &rate) {
    int32_t init = cdfg_get_node(graph, declaration, CfgDecl_INIT);
    if (!init) return;
    int32_t last = init;
    while (int32_t next = cdfg_next(graph, last)) last = next;
    if (cdfg_kind(graph, last) != DFG_INPUT_CONST) {
        const char *file = cdfg_file_name(graph, declaration);
        std::fprintf(stderr, rum_text::kRateNotConstant, file ? file : "", cdfg_line(graph, declaration));
        return;
    }
    cdfg_set_string(graph, last, DfgInputCnst_STRVALUE, rate.c_str());
}

} // namespace

bool rum_is_decimal_literal(const std::string &text) {
    size_t i = 0, digits = 0, points = 0;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        text[i] == '.' ? ++points : ++digits;
    if (digits == 0 || points > 1) return false;
    if (i == text.size()) return true;
    if (text[i] != 'e' && text[i] != 'E') return false;
    if (++i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > exponent_start && i == text.size();
}

void rum_set_error_rate(CdfgGraph *graph) {
    std::string rate;
    if (!read_error_rate(rate)) return;
    int32_t root = cdfg_find_root(graph);
    for (int32_t file = cdfg_get_node(graph, root, CfgRoot_ELEMENT); file; file = cdfg_next(graph, file)) {
        for (int32_t e = cdfg_get_node(graph, file, CfgFileinfo_ELEMENT); e; e = cdfg_next(graph, e)) {
            if (cdfg_kind(graph, e) != CFG_DECLARE_DEF) continue;
            for (int32_t d = cdfg_get_node(graph, e, CfgDeclDef_DECL); d; d = cdfg_next(graph, d)) {
                if (cdfg_kind(graph, d) != CFG_DECLARE) continue;
                const char *name = cdfg_get_string(graph, d, CfgDecl_NAME);
                if (name && std::strcmp(name, "brivan_error_rate") == 0) set_initialiser(graph, d, rate);
            }
        }
    }
}

int rum_main(int argc, char **argv) {
    if (argc != 8) {
        std::fputs(rum_text::kUsageHead, stderr);
        std::fputs(rum_text::kUsageTail, stderr);
        return -1;
    }
    const char *in_cdfg = argv[1], *in_inf = argv[2], *in_pfl = argv[3], *in_pfl_sim = argv[4], *out_cdfg = argv[5];
    ProfileTable *simulation = prof_read(in_pfl_sim);
    if (!simulation) return cannot_open(in_pfl_sim);
    ProfileTable *profile = prof_read(in_pfl);
    if (!profile) return cannot_open(in_pfl);
    InfoTable *info = inf_read(in_inf);
    if (!info) return cannot_open(in_inf);
    CdfgGraph *graph = cdfg_read(in_cdfg);
    if (!graph) return cannot_open(in_cdfg);
    // The modes change nothing in the graph; they are read as given.
    int overflow_mode = std::atoi(argv[6]), rounding_mode = std::atoi(argv[7]);
    (void)overflow_mode;
    (void)rounding_mode;

    rum_set_error_rate(graph);
    int status = 0;
    if (cdfg_write(graph, out_cdfg) != 0) {
        std::fprintf(stderr, rum_text::kError, out_cdfg, rum_text::kCannotWrite);
        status = -1;
    }
    tk_hash_free(simulation);
    tk_hash_free(profile);
    inf_free(info);
    cdfg_free(graph);
    return status;
}
