// The helper headers copied next to the output: dsp_rnd.h when the output
// calls a rounding, masking or overflow helper.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "rewrite.h"
#include "text_file.h"

namespace {

const char k16BitBlock[] = "\n#ifndef __BVN_MAX_16BIT\n#define __BVN_MAX_16BIT\n#endif\n\n";

// The first word of each line (pieces of at most 127 characters) raises its flag.
void read_used_flags() {
    FILE *in = std::fopen("qel_work/sim/sim_usedflg.txt", "r");
    if (!in) return;
    char piece[128];
    while (std::fgets(piece, sizeof piece, in)) {
        char *word = std::strtok(piece, " \t\r\n=");
        if (word && !std::strcmp(word, "rnd_func")) dsp_header_flags.rnd_func = 1;
    }
    std::fclose(in);
}

// The copy is put in place whole or not at all.
int copy_header(const char *root, const char *name) {
    std::string source = std::string(root) + "/libbrivan/include/" + name;
    std::string destination = std::string("qel_work/c/") + name;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::printf("dasvik : Error : Can't open '%s'\n", source.c_str());
        return -1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    if (dsp_opt.wordBits == 16 && dsp_opt.tg) {
        // After the first line that begins with #define.
        size_t at = body.rfind("#define", 0) == 0 ? 0 : body.find("\n#define");
        if (at != std::string::npos) {
            if (at) ++at;
            size_t end = body.find('\n', at);
            body.insert(end == std::string::npos ? body.size() : end + 1, k16BitBlock);
        }
    }
    if (!text_file_replace(destination, body)) {
        std::printf("dasvik : Error : Can't open '%s'\n", destination.c_str());
        return -1;
    }
    return 0;
}

} // namespace

int dsp_copy_helper_headers(const char *root) {
    read_used_flags();
    if (!dsp_header_flags.rnd_func || !root) return 0;
    return copy_header(root, "dsp_rnd.h");
}
