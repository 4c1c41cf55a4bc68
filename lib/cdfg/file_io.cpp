// The binary file form of a graph: node records, big-endian, no header.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cdfg.h"

namespace {

// The reader's text buffer, grown only for a longer text.
struct StringBuffer {
    char *data = nullptr;
    size_t size = 0;
};
StringBuffer g_buffer;

// Graphs are read a few bytes at a time; the unlocked stdio calls keep that
// cheap (no tool shares a graph stream between threads).
bool read_bytes(FILE *f, unsigned char *out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int c = getc_unlocked(f);
        if (c == EOF) return false;
        out[i] = static_cast<unsigned char>(c);
    }
    return true;
}

// Big stream buffers: a graph file is megabytes.
constexpr size_t kStreamBuffer = 1 << 20;

} // namespace

int cdfg_read_byte(FILE *f, int8_t *value) {
    unsigned char b;
    if (!read_bytes(f, &b, 1)) return 0;
    *value = static_cast<int8_t>(b);
    return 1;
}

int cdfg_read_int32(FILE *f, int32_t *value) {
    unsigned char b[4];
    if (!read_bytes(f, b, 4)) return 0;
    uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    *value = static_cast<int32_t>(v);
    return 1;
}

int cdfg_read_int64(FILE *f, int64_t *value) {
    unsigned char b[8];
    if (!read_bytes(f, b, 8)) return 0;
    uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    *value = static_cast<int64_t>(v);
    return 1;
}

int cdfg_read_double(FILE *f, double *value) {
    int64_t bits;
    if (!cdfg_read_int64(f, &bits)) return 0;
    std::memcpy(value, &bits, sizeof *value);
    return 1;
}

// Returns 1 with *text set (null when the buffer could not grow: the bytes
// are skipped), 0 when the length could not be read.
int cdfg_read_string(FILE *f, const char **text) {
    unsigned char len_bytes[2];
    if (!read_bytes(f, len_bytes, 2)) return 0;
    size_t len = (size_t(len_bytes[0]) << 8) | len_bytes[1];
    if (len == 0) {
        *text = "";
        return 1;
    }
    if (g_buffer.size < len + 1) {
        char *bigger = static_cast<char *>(std::malloc(len + 1));
        if (!bigger) {
            std::printf("Error:Cdfg read string short of memory\n");
            std::fseek(f, static_cast<long>(len), SEEK_CUR);
            *text = nullptr;
            return 1;
        }
        std::free(g_buffer.data);
        g_buffer.data = bigger;
        g_buffer.size = len + 1;
    }
    // A text cut off by the end of the file keeps the bytes that were there.
    size_t got = fread_unlocked(g_buffer.data, 1, len, f);
    g_buffer.data[got] = '\0';
    *text = g_buffer.data;
    return 1;
}

namespace {

// The writers put a record's bytes into a buffer first; the stream gets the
// buffer in large pieces instead of a few bytes per call.
void put_byte(std::string &out, int8_t value) { out.push_back(static_cast<char>(value)); }

void put_int32(std::string &out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void put_int64(std::string &out, int64_t value) {
    uint64_t v = static_cast<uint64_t>(value);
    char b[8];
    for (int i = 7; i >= 0; --i, v >>= 8) b[i] = char(v);
    out.append(b, 8);
}

void put_double(std::string &out, double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_int64(out, bits);
}

void put_string(std::string &out, const char *text) {
    size_t len = text ? std::strlen(text) : 0;
    if (len > CDFG_MAX_STRING) len = CDFG_MAX_STRING; // callers refuse such graphs first
    char b[2] = {char(len >> 8), char(len)};
    out.append(b, 2);
    if (len) out.append(text, len);
}

void flush(std::string &out, FILE *f) {
    if (!out.empty()) fwrite_unlocked(out.data(), 1, out.size(), f);
    out.clear();
}

} // namespace

void cdfg_write_byte(FILE *f, int8_t value) { putc_unlocked(static_cast<unsigned char>(value), f); }

void cdfg_write_int32(FILE *f, int32_t value) {
    std::string out;
    put_int32(out, value);
    flush(out, f);
}

void cdfg_write_int64(FILE *f, int64_t value) {
    std::string out;
    put_int64(out, value);
    flush(out, f);
}

void cdfg_write_double(FILE *f, double value) {
    std::string out;
    put_double(out, value);
    flush(out, f);
}

void cdfg_write_string(FILE *f, const char *text) {
    std::string out;
    put_string(out, text);
    flush(out, f);
}

CdfgGraph *cdfg_read_nodes(FILE *f) {
    CdfgGraph *g = cdfg_new();
    if (!g) return nullptr;
    for (;;) {
        int32_t id, kind, prev, next, jump, count;
        if (!cdfg_read_int32(f, &id) || !cdfg_read_int32(f, &kind) || !cdfg_read_int32(f, &prev) ||
            !cdfg_read_int32(f, &next) || !cdfg_read_int32(f, &jump))
            break;
        // An id the store refuses (0 or negative) still has its record read,
        // so the records after it stay in step; the setters then do nothing.
        cdfg_create_node_with_id(g, id);
        cdfg_set_kind(g, id, kind);
        cdfg_set_prev(g, id, prev);
        cdfg_set_next(g, id, next);
        cdfg_set_jump(g, id, jump);
        if (!cdfg_read_int32(f, &count)) break;
        for (int32_t i = 0; i < count; ++i) {
            int32_t attr_id, value_kind;
            if (!cdfg_read_int32(f, &attr_id) || !cdfg_read_int32(f, &value_kind)) break;
            bool ok = true;
            switch (value_kind) {
            case ATTR_CHAR: {
                int8_t v;
                if ((ok = cdfg_read_byte(f, &v))) cdfg_set_char(g, id, attr_id, v);
                break;
            }
            case ATTR_INT:
            case ATTR_NODE: {
                int32_t v;
                if ((ok = cdfg_read_int32(f, &v))) {
                    if (value_kind == ATTR_INT) cdfg_set_int(g, id, attr_id, v);
                    else cdfg_set_node(g, id, attr_id, v);
                }
                break;
            }
            case ATTR_LONGLONG: {
                int64_t v;
                if ((ok = cdfg_read_int64(f, &v))) cdfg_set_llong(g, id, attr_id, v);
                break;
            }
            case ATTR_FLOAT: {
                double v;
                if ((ok = cdfg_read_double(f, &v))) cdfg_set_double(g, id, attr_id, v);
                break;
            }
            case ATTR_STRING: {
                const char *v;
                if ((ok = cdfg_read_string(f, &v)) && v) cdfg_set_string(g, id, attr_id, v);
                break;
            }
            default: break; // no value bytes follow an unknown kind
            }
            // A value cut off by the end of the file ends the entries; the
            // file name read below then fails too and reading ends.
            if (!ok) break;
        }
        const char *file_name;
        int32_t line, column;
        if (!cdfg_read_string(f, &file_name)) break;
        std::string name = file_name ? file_name : "";
        if (!cdfg_read_int32(f, &line) || !cdfg_read_int32(f, &column)) break;
        if (!name.empty()) cdfg_set_file_name(g, id, name.c_str());
        cdfg_set_line(g, id, line);
        cdfg_set_column(g, id, column);
    }
    return g;
}

CdfgGraph *cdfg_read(const char *path) {
    if (!path) return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::setvbuf(f, nullptr, _IOFBF, kStreamBuffer);
    g_buffer.data = static_cast<char *>(std::malloc(1024));
    if (!g_buffer.data) {
        std::printf("Error:Cdfg read short of memory\n");
        std::fclose(f);
        return nullptr;
    }
    g_buffer.size = 1024;
    CdfgGraph *g = cdfg_read_nodes(f);
    std::free(g_buffer.data);
    g_buffer = StringBuffer{};
    std::fclose(f);
    return g;
}

namespace {

void write_record(CdfgNode *n, std::string &out) {
    put_int32(out, n->id);
    put_int32(out, n->kind);
    put_int32(out, n->prev);
    put_int32(out, n->next);
    put_int32(out, n->jump);
    put_int32(out, n->attr_count);
    for (CdfgAttr *a = n->attrs; a; a = a->next) {
        put_int32(out, a->id);
        put_int32(out, a->kind);
        switch (a->kind) {
        case ATTR_CHAR: put_byte(out, a->value.c); break;
        case ATTR_INT:
        case ATTR_NODE: put_int32(out, a->value.i); break;
        case ATTR_LONGLONG: put_int64(out, a->value.ll); break;
        case ATTR_FLOAT: put_double(out, a->value.d); break;
        case ATTR_STRING: put_string(out, a->value.s); break;
        default: break;
        }
    }
    put_string(out, n->file_name);
    put_int32(out, n->line);
    put_int32(out, n->column);
}

bool too_long(const char *text) { return text && std::strlen(text) > CDFG_MAX_STRING; }

} // namespace

int cdfg_write_node(CdfgGraph *g, int32_t id, FILE *f) {
    CdfgNode *n = cdfg_node(g, id);
    if (n) {
        std::string out;
        write_record(n, out);
        flush(out, f);
    }
    return 0;
}

int cdfg_write(CdfgGraph *g, const char *path) {
    if (!g || !path) return -1;
    // Texts the string form cannot carry would be cut: refuse the graph.
    for (CdfgHolder *h = g->head; h; h = h->next) {
        if (!h->node) continue;
        if (too_long(h->node->file_name)) return -1;
        for (CdfgAttr *a = h->node->attrs; a; a = a->next)
            if (a->kind == ATTR_STRING && too_long(a->value.s)) return -1;
    }
    // Written beside the target and renamed over it, so a failed write never
    // leaves a truncated graph where a later step would pick it up.
    std::string tmp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return -1;
    std::setvbuf(f, nullptr, _IOFBF, kStreamBuffer);
    std::string out;
    out.reserve(kStreamBuffer + 2 * CDFG_MAX_STRING);
    for (CdfgHolder *h = g->head; h; h = h->next) {
        if (!h->node) continue;
        write_record(h->node, out); // by holder: nodes sharing an id all survive
        if (out.size() >= kStreamBuffer) flush(out, f);
    }
    flush(out, f);
    bool ok = !std::ferror(f);
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path) != 0) ok = false;
    if (!ok) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}
