// Small C designs through the front end, marnox and lumbra in a scratch
// directory, and the tables lumbra wrote, read back through the shared
// reader and printed by name so that a test reads "main/p -> main/a[2]".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cdfg.h"
#include "testutil.h"
#include "var_table.h"

namespace lumbra_test {

using Files = std::vector<std::pair<std::string, std::string>>; // name, text

inline std::string q(const std::string &s) { return "'" + s + "'"; }

// A design in a scratch directory: its sources, elaborated into elb.cdfg,
// and lumbra's run on it (tables in qel_work/, graph in pa.cdfg).
struct Run {
    testutil::ScratchDir dir;
    testutil::RunResult chain;  // front end and marnox
    testutil::RunResult lumbra;

    std::string path(const std::string &name) const { return dir.file(name); }
};

inline void write_design(const Run &r, const Files &files) {
    for (const auto &[name, text] : files) testutil::write_file(r.path(name), text);
    std::filesystem::create_directories(r.path("qel_work"));
}

inline void elaborate(Run &r, const Files &files) {
    write_design(r, files);
    std::string cmd = q(testutil::tool("norvik")) + " -notitle -o d.cfi";
    for (const auto &f : files)
        if (f.first.size() > 2 && f.first.compare(f.first.size() - 2, 2, ".c") == 0) cmd += " " + q(f.first);
    cmd += " -i " + q(std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude");
    cmd += " && " + q(testutil::tool("tessel")) + " -notitle -o d.cdfg d.cfi";
    cmd += " && " + q(testutil::tool("marnox")) + " d.cdfg checkInput.inf elb.cdfg";
    r.chain = testutil::run(cmd, r.dir.path());
}

// The text dumps of two graphs, line by line: the lines that differ.
inline std::vector<std::string> dump_differences(const std::string &a, const std::string &b,
                                                 const std::string &scratch) {
    std::vector<std::string> out;
    for (const auto &[graph, dump] : {std::make_pair(a, scratch + "/a.txt"), std::make_pair(b, scratch + "/b.txt")}) {
        CdfgGraph *g = cdfg_read(graph.c_str());
        if (!g || cdfg_dump(g, dump.c_str()) != 0) out.push_back("cannot read or dump " + graph);
        cdfg_free(g);
    }
    std::istringstream x(testutil::read_file(scratch + "/a.txt")), y(testutil::read_file(scratch + "/b.txt"));
    std::string lx, ly;
    while (true) {
        bool gx = bool(std::getline(x, lx)), gy = bool(std::getline(y, ly));
        if (!gx && !gy) break;
        if (!gx || !gy || lx != ly) out.push_back(lx + " | " + ly);
    }
    return out;
}

inline void run_lumbra(Run &r) {
    r.lumbra = testutil::run(q(testutil::tool("lumbra")) + " elb.cdfg pa.cdfg", r.dir.path());
}

// Reads the tables of the run's work directory with the shared reader.
class Tables {
public:
    explicit Tables(const Run &r) : Tables(r.dir.path(), r.path("elb.cdfg")) {}
    // The tables of dir/qel_work, the ids checked against the graph lumbra read.
    Tables(const std::string &dir, const std::string &graph) {
        auto old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        testing::internal::CaptureStdout();
        tables_ = vartab_read();
        reader_out_ = testing::internal::GetCapturedStdout();
        std::filesystem::current_path(old);
        graph_ = cdfg_read(graph.c_str());
    }
    ~Tables() {
        vartab_free(tables_);
        cdfg_free(graph_);
    }
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;

    VartabTables *get() const { return tables_; }
    CdfgGraph *graph() const { return graph_; }
    const std::string &reader_out() const { return reader_out_; }

    // "function/name", "file/name" at file scope; members with their
    // element: "main/pt[1].q". A heap block is named after its call:
    // "main/m$malloc".
    std::string name(const VartabEntry *e) const {
        std::string path;
        const VartabEntry *outer = e;
        for (const VartabEntry *x = e; x; x = x->parent) {
            std::string part = x->name;
            if (x->parent && x->index >= 0) part = "[" + std::to_string(x->index) + "]." + part;
            else if (x->parent) part = "." + part;
            path = part + path;
            outer = x;
        }
        if (outer->storage == VARTAB_DYNAMIC) {
            const char *call = cdfg_get_string(graph_, outer->decl_id, DfgFuncCall_NAME);
            path = "m$" + std::string(call ? call : "?") + path.substr(std::string(outer->name).size());
        }
        return std::string(outer->function ? outer->function->name : outer->file->name) + "/" + path;
    }

    static std::string index(int32_t i) { return i >= 0 ? "[" + std::to_string(i) + "]" : ""; }

    // One line per ptrtab line: "main/p -> main/a[2], main/b".
    std::vector<std::string> pointers() const {
        std::vector<std::string> out;
        for (const PtrtabRelation *first : tables_->lines) {
            std::string line = name(first->source) + index(first->source_index) + " ->";
            for (const PtrtabRelation *r = first; r; r = r->next)
                line += std::string(r == first ? " " : ", ") + (r->target ? name(r->target) + index(r->target_index) : "-");
            out.push_back(line);
        }
        return out;
    }

    // One line per entry: "main/pt 2 0 auto" (name, dimensions, pointer
    // flag, storage), in table order.
    std::vector<std::string> variables() const {
        static const char *const storage[] = {"auto", "global", "static", "dynamic"};
        std::vector<std::string> out;
        for (int32_t n = 1; VartabEntry *e = vartab_entry(tables_, n); ++n) {
            std::string dims;
            for (int32_t d = 0; d < e->dim_count; ++d) dims += (d ? "/" : "") + std::to_string(e->dims[d]);
            out.push_back(name(e) + " " + (dims.empty() ? "-" : dims) + " " + std::to_string(e->pointer) + " " +
                          storage[e->storage]);
        }
        return out;
    }

    // The ids the tables hold are those of the graph: every entry's file and
    // function numbers are the nodes of that name, its declaration the node
    // declaring it (a member's in the struct copy its parent owns, a heap
    // block's the allocation call, its members' the struct definition's),
    // and every relation id the declaration of its source.
    std::vector<std::string> id_faults() const {
        std::vector<std::string> faults;
        CdfgGraph *g = graph_;
        auto text = [&](int32_t node, int32_t attr) {
            const char *s = cdfg_get_string(g, node, attr);
            return std::string(s ? s : "");
        };
        for (int32_t n = 1; VartabEntry *e = vartab_entry(tables_, n); ++n) {
            std::string who = name(e);
            if (cdfg_kind(g, e->file->number) != CFG_FILEINFO || text(e->file->number, CfgFileinfo_NAME) != e->file->name)
                faults.push_back(who + ": file number");
            if (e->function && (cdfg_kind(g, e->function->number) != CFG_FUNCTION ||
                                text(e->function->number, CfgFunc_NAME) != e->function->name))
                faults.push_back(who + ": function number");
            if (e->storage == VARTAB_DYNAMIC && !e->parent) {
                if (cdfg_kind(g, e->decl_id) != DFG_FUNC_CALL || std::string(e->name) != "m$" + std::to_string(e->decl_id))
                    faults.push_back(who + ": heap declaration");
                continue;
            }
            if (cdfg_kind(g, e->decl_id) != CFG_DECLARE || text(e->decl_id, CfgDecl_NAME) != e->name) {
                faults.push_back(who + ": declaration");
                continue;
            }
            if (!e->parent) continue;
            int32_t s = e->decl_id;
            while (s && cdfg_kind(g, s) != CFG_STRUCT) s = cdfg_prev(g, s);
            const VartabEntry *outer = e;
            while (outer->parent) outer = outer->parent;
            bool heap = outer->storage == VARTAB_DYNAMIC;
            if (!s || (heap ? cdfg_kind(g, cdfg_prev(g, s)) != CFG_STRUCT_DEF : cdfg_prev(g, s) != e->parent->decl_id))
                faults.push_back(who + ": member declaration");
        }
        for (const PtrtabRelation *first : tables_->lines)
            for (const PtrtabRelation *r = first; r; r = r->next)
                if (r->id != r->source->decl_id || r->kind != 1) faults.push_back(name(r->source) + ": relation");
        return faults;
    }

private:
    VartabTables *tables_ = nullptr;
    CdfgGraph *graph_ = nullptr;
    std::string reader_out_;
};

} // namespace lumbra_test
