// The block, unit and port tables written into qel_work/ at the end of a run.
#include <cstdio>
#include <string>
#include <vector>

#include "messages.h"
#include "pendor.h"

namespace {

// Writes the text beside the final name and renames it over, so a table is
// either complete or absent. An error line and -1 when that fails.
int write_table(const char *name, const std::string &text) {
    // fopen creates no directory, so qel_work/ must exist by now; without it the open fails and
    // the caller gets the error line and -1.
    std::string path = std::string("qel_work/") + name;
    std::string temporary = path + ".tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    bool ok = out != nullptr;
    if (out) {
        ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // fclose stands first in the condition so that the file is closed even after a short
        // write. Its result counts because buffered text may fail only when it is flushed.
        ok = std::fclose(out) == 0 && ok;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return 0;
    std::remove(temporary.c_str());
    std::fprintf(stderr, pfl_msg::kCannotWrite, path.c_str());
    return -1;
}

// The attribute lets the compiler check the arguments of a call against its format. It sits on a
// separate declaration because GCC does not accept it in this position on a definition.
void append(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string &text, const char *format, ...) {
    std::string piece;
    va_list args;
    va_start(args, format);
    cda_vformat(piece, format, args);
    va_end(args);
    text += piece;
}

// The word carries its own leading blank, so ":%s %s" with a port clk gives ": in clk". Flags with
// neither bit set give " out".
const char *direction_word(int flags) {
    if ((flags & PFL_REC_IN) && (flags & PFL_REC_OUT)) return " inout";
    if (flags & PFL_REC_IN) return " in";
    return " out";
}

} // namespace

int pfl_write_block_table(ProfilerContext &ctx) {
    std::string text;
    for (int id : ctx.block_ids) append(text, "%-8d\n", id);
    return write_table("blktab.lst", text);
}

int pfl_write_unit_info(ProfilerContext &ctx) {
    // Indexing by id puts the rows in id order without a sort. An id below 0 or not below the
    // number of units gets no row, and slots without a unit stay null.
    std::vector<PflUnit *> by_id(ctx.units.size(), nullptr);
    for (auto &[key, unit] : ctx.units)
        if (unit->id >= 0 && size_t(unit->id) < by_id.size()) by_id[size_t(unit->id)] = unit;
    std::string text;
    for (PflUnit *u : by_id) {
        if (!u) continue;
        const char *file = u->function && u->function->file ? u->function->file->name.c_str() : "";
        const char *function = !u->function || pfl_is_file_scope_function(u->function) ? "-" : u->function->name.c_str();
        append(text, "%4d %-7s %-7s %-7s %-5d %-7s %s %-4d %-3d %-3d", u->id, file, function, u->name.c_str(), u->line,
               u->is_float ? "fixedP" : "int", u->is_signed ? "S" : "U", u->element_count ? u->element_count : 1,
               u->bits, u->fraction_bits);
        // Both branches write five columns, "r" with four range texts or five dashes, and both end
        // the row started above.
        if (u->has_range)
            append(text, " r %s %s %s %s\n", u->range[0].c_str(), u->range[1].c_str(), u->range[2].c_str(),
                   u->range[3].c_str());
        else
            text += " - - - - -\n";
    }
    return write_table("unitinfo.lst", text);
}

int pfl_write_port_list(ProfilerContext &ctx) {
    std::string text = "$port_list {\n";
    for (PflFunction *module : ctx.module_functions) {
        for (const std::string &instance : module->instances) {
            append(text, "\t$port_def %s {\n", instance.c_str());
            for (PflModulePorts *port : module->ports)
                append(text, "\t\t$port :%s %s \n", direction_word(port->flags), port->name.c_str());
            // The variables of a reached file are taken from the ports of its bind_function, which
            // must be set by now.
            for (PflFile *file : module->reached_files)
                for (PflModulePorts *port : file->bind_function->ports)
                    append(text, "\t\t$global :%s %s %s \n", direction_word(port->flags), port->name.c_str(),
                           file->name.c_str());
            text += "\t}\n";
        }
    }
    text += "}\n";
    return write_table("portlist.txt", text);
}
