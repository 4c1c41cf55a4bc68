// The helper headers copied next to the output: each one whose helpers the
// output calls or the simulation run reported in sim_usedflg.txt, with the
// define line of its 64-bit variants and the 16-bit block where they apply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "rewrite.h"
#include "tabread.h"
#include "text_file.h"

namespace {

const char k16BitBlock[] = "\n#ifndef __BVN_MAX_16BIT\n#define __BVN_MAX_16BIT\n#endif\n\n";

// The first word of each line raises its flags; false after the message
// for a NUL byte or an over-long line.
bool read_used_flags() {
    TabReader r;
    if (tabread_open(&r, "qel_work/sim/sim_usedflg.txt", TABREAD_LINE_LIMIT) != 0) return true;
    DspHeaderFlags &f = dsp_header_flags;
    int got;
    while ((got = tabread_next(&r)) > 0) {
        char *w[1];
        if (tabread_words(r.text, " \t\r\n=", w, 1) == 0) continue;
        std::string word = w[0];
        if (word == "mul_func") f.mul_func = 1;
        else if (word == "mul_func_longlong") f.mul_func = f.mul_func_longlong = 1;
        else if (word == "div_func") f.div_func = 1;
        else if (word == "div_func_longlong") f.div_func = f.div_func_longlong = 1;
        else if (word == "rnd_func") f.rnd_func = 1;
        else if (word == "mul_dword") f.mul_dword = 1;
    }
    if (got < 0) std::printf("dasvik : Error : %s\n", r.message);
    tabread_close(&r);
    return got == 0;
}

// The copy is put in place whole or not at all. `top` goes in front of the
// text; `after_define` right after its first line starting with #define,
// behind the 16-bit block.
int copy_header(const char *root, const char *name, const char *top, const char *after_define) {
    std::string destination = std::string("qel_work/c/") + name;
    if (!root) {
        std::printf("dasvik : Error : BRIVAN is not set; can't copy '%s'\n", destination.c_str());
        return -1;
    }
    std::string source = std::string(root) + "/libbrivan/include/" + name;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::printf("dasvik : Error : Can't open '%s'\n", source.c_str());
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    std::string addition = (dsp_opt.wordBits == 16 && dsp_opt.tg ? k16BitBlock : "") +
                           std::string(after_define ? after_define : "");
    if (!addition.empty()) {
        size_t at = body.rfind("#define", 0) == 0 ? 0 : body.find("\n#define");
        if (at != std::string::npos) {
            if (at) ++at;
            size_t end = body.find('\n', at);
            body.insert(end == std::string::npos ? body.size() : end + 1, addition);
        }
    }
    if (top) body = std::string(1, '\n').append(top).append("\n\n").append(body);
    if (!text_file_replace(destination, body)) {
        std::printf("dasvik : Error : Can't open '%s'\n", destination.c_str());
        return -1;
    }
    return 0;
}

} // namespace

int dsp_copy_helper_headers(const char *root) {
    if (!read_used_flags()) return -1;
    const DspHeaderFlags &f = dsp_header_flags;
    int status = 0;
    auto copy = [&](int flag, const char *name, const char *top, const char *after_define) {
        if (flag && copy_header(root, name, top, after_define) != 0) status = -1;
    };
    copy(f.rnd_func, "dsp_rnd.h", nullptr, nullptr);
    copy(f.mul_func, "dsp_mul.h", nullptr, f.mul_func_longlong ? "\n#define _BVN_LEFT_MUL_LONGLONG\n\n" : nullptr);
    copy(f.div_func, "dsp_div.h", nullptr, f.div_func_longlong ? "\n#define _BVN_DIV_FUNC_LONGLONG\n\n" : nullptr);
    copy(f.dword_mul, "dsp_mul_dw.h", nullptr,
         f.dword_mul_longlong ? "\n#define _BVN_DWORD_MUL_LONGLONG\n\n" : nullptr);
    copy(f.mul_dword, "dsp_arith.h", nullptr, nullptr);
    copy(f.ecalc_func, "dsp_ecalc.h", f.ecalc_func_longlong ? "#define _BVN_ECALC_FUNC_LONGLONG" : nullptr, nullptr);
    return status;
}
