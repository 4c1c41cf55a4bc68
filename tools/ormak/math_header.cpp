// The hardware math header: created with the first math call of a run,
// grown by appending each function's pieces on its first use, closed at the
// end. It is assembled under a temporary name and takes its final name only
// when closed, because the driver includes whatever header exists.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "math_calls.h"

namespace {

constexpr const char *kGuard = "__QEL_MATH_HEAD";

std::string temporary_path(const AcConverter &ctx) { return ctx.mathHeaderPath + ".part"; }

std::string definition_path(const char *name) { return std::string("./qel_work/sim/qel_") + name + "_sw.def"; }

// The template's path, or "" when BRIVAN is not set (reported once; the run fails).
std::string template_path(AcConverter &ctx, const char *name, const char *suffix) {
    const char *home = std::getenv("BRIVAN");
    if (!home) {
        if (!ctx.mathFailed) std::fputs("ormak error : BRIVAN is not set\n", stdout);
        ctx.mathFailed = true;
        return "";
    }
    return std::string(home) + "/libbrivan/template/qel_" + name + suffix;
}

// One piece of a function's section: a file copied line by line, or a text.
struct Piece {
    bool isFile;
    std::string text; // the path of a file, or the text itself
};

// Appends the pieces in order. A file that cannot be opened ends the
// appending with -1 and its path in *missing; what came before stays.
int append_pieces(AcConverter &ctx, const std::vector<Piece> &pieces, std::string *missing) {
    // A header that could not be created is not created by appending either.
    FILE *header = ctx.mathHeaderOpens > 0 ? std::fopen(temporary_path(ctx).c_str(), "a") : nullptr;
    if (!header) {
        if (missing) *missing = ctx.mathHeaderPath;
        return -1;
    }
    int status = 0;
    for (const Piece &piece : pieces) {
        if (!piece.isFile) {
            std::fputs(piece.text.c_str(), header);
            continue;
        }
        FILE *in = piece.text.empty() ? nullptr : std::fopen(piece.text.c_str(), "r");
        if (!in) {
            if (missing) *missing = piece.text.empty() ? "$BRIVAN/libbrivan/template" : piece.text;
            status = -1;
            break;
        }
        char line[4096];
        while (std::fgets(line, sizeof line, in)) std::fputs(line, header);
        std::fclose(in);
    }
    if (std::fclose(header) != 0) status = -1;
    return status;
}

std::string upper(const char *name) {
    std::string out(name);
    for (char &ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

std::string formatted(const char *format, int value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int acb_open_math_header(AcConverter &ctx) {
    if (ctx.mathHeaderOpens == 0) {
        FILE *header = std::fopen(temporary_path(ctx).c_str(), "w");
        if (!header) return -1;
        std::fprintf(header, "#ifndef %s\n#define %s\n\n\n", kGuard, kGuard);
        if (std::fclose(header) != 0) return -1;
    }
    ++ctx.mathHeaderOpens;
    return 0;
}

int acb_close_math_header(AcConverter &ctx) {
    if (ctx.mathHeaderOpens == 0) return 0;
    std::string part = temporary_path(ctx);
    FILE *header = std::fopen(part.c_str(), "a");
    bool written = header && std::fprintf(header, "#endif /* !%s */\n\n\n", kGuard) > 0;
    if (header && std::fclose(header) != 0) written = false;
    if (!written || std::rename(part.c_str(), ctx.mathHeaderPath.c_str()) != 0) {
        std::remove(part.c_str());
        return -1;
    }
    return 0;
}

void acb_discard_math_header(AcConverter &ctx) {
    if (ctx.mathHeaderOpens > 0) std::remove(temporary_path(ctx).c_str());
}

void acb_remove_old_math_header(AcConverter &ctx) {
    std::remove(ctx.mathHeaderPath.c_str());
    std::remove(temporary_path(ctx).c_str());
}

int acb_append_math_pieces(AcConverter &ctx, const char *name, std::string *missing) {
    return append_pieces(ctx, {{true, definition_path(name)}, {true, template_path(ctx, name, "_ac.tmpl")}},
                         missing);
}

int acb_append_math_table_pieces(AcConverter &ctx, const char *name, bool variant2, std::string *missing) {
    return append_pieces(ctx,
                         {{true, definition_path(name)},
                          {true, template_path(ctx, name, variant2 ? "_ac_n2.tmpl" : "_ac_n.tmpl")}},
                         missing);
}

int acb_append_frexp_pieces(AcConverter &ctx, const char *name, int exponentBits, std::string *missing) {
    return append_pieces(ctx,
                         {{true, definition_path(name)},
                          {false, formatted("#define FREXPTBL_ARG2_ISIZE %d\n", exponentBits ? exponentBits : 1)},
                          {true, template_path(ctx, name, "_ac.tmpl")}},
                         missing);
}

namespace {

// "#define <NAME>TBL_INT" under -max 32 or less. Our generic templates keep
// their results exact whatever it says; the line stays for other templates.
void add_int_define(const AcConverter &ctx, const char *name, std::vector<Piece> &pieces) {
    if (ctx.maxBits <= 32) pieces.push_back({false, "#define " + upper(name) + "TBL_INT\n"});
}

} // namespace

int acb_append_generic_math_template(AcConverter &ctx, const char *name, std::string *missing) {
    std::vector<Piece> pieces;
    add_int_define(ctx, name, pieces);
    pieces.push_back({true, template_path(ctx, name, "_ac.tmpl")});
    return append_pieces(ctx, pieces, missing);
}

int acb_append_modf_template(AcConverter &ctx, const char *name, int rounding, std::string *missing) {
    static const char *const kModes[] = {"AC_TRN_ZERO", "AC_RND_CONV", "AC_RND_INF"};
    std::vector<Piece> pieces;
    add_int_define(ctx, name, pieces);
    if (rounding >= 0 && rounding <= 2)
        pieces.push_back({false, std::string("#define MODFTBL_Y_QMODE ") + kModes[rounding] + "\n"});
    pieces.push_back({true, template_path(ctx, name, "_ac.tmpl")});
    return append_pieces(ctx, pieces, missing);
}

int acb_write_ceil_function(AcConverter &ctx, const char *name, int argFracBits, int resultFracBits) {
    const int w = ctx.maxBits > 32 ? 64 : 32;
    char text[512];
    std::string body;
    std::snprintf(text, sizeof text, "static ac_fixed<%d, %d, true, AC_TRN_ZERO> \n", w, w - resultFracBits);
    body += text;
    std::snprintf(text, sizeof text, "%s( ac_fixed<%d, %d, true, AC_TRN_ZERO> x ) \n", name, w, w - argFracBits);
    body += text;
    body += "{\n";
    std::snprintf(text, sizeof text, "    ac_fixed<%d, %d, true, AC_TRN> result;\n", w, w - resultFracBits);
    body += text;
    std::snprintf(text, sizeof text, "    ac_int<%d,true> f_part;\n", w);
    body += text;
    // An argument without fraction bits is integral already, and the AC
    // types reject a slice of width 0.
    if (argFracBits > 0) {
        std::snprintf(text, sizeof text, "    f_part = x.slc<%d>(0);\n", argFracBits);
        body += text;
    } else {
        body += "    f_part = 0;\n";
    }
    // to_int() keeps 32 bits, which a 64-bit function would lose.
    body += w == 64 ? "    result = x.to_int64();\n" : "    result = x.to_int();\n";
    body += "    if( f_part != 0 ) {\n"
            "        result = result + 1;\n"
            "    }\n"
            "    return ( result );\n"
            "}\n";
    return append_pieces(ctx, {{false, body}}, nullptr);
}
