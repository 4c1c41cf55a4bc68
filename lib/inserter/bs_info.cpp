// The bit-size block information: read, constants mapped, written.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "keyreader.h"
#include "sim_bs_info.h"
#include "sim_const.h"
#include "sim_options.h"
#include "sim_passes.h"
#include "toolkit.h"

namespace {

// Copies the bit-size block file to a second one, replacing constants by the variables declared
// for them. sim_convert_bs_info reads blocks into a vector and writes them back. Reading is driven
// by keyword tables: block_begin appends a block, then block_value and block_list fill the last
// block in the vector, reached through the shared context. Numbers are range-checked as they are
// read, and a refused one stops the conversion before the output is opened.
const char kValueDelimiters[] = " \t\r\n,;:";
// No colon here, unlike the value lines: an entry field such as a:b must stay one word, while in
// "$type : 3 ;" the colon only separates.
const char kEntryDelimiters[] = " \t\r\n,;";
const char *const kListNames[] = {"$input", "$output", "$var"};
// Indexed by the selector of block_list. The fourth list, of constants, has an end keyword but no
// list name, because its entries are merged into $var and no $const list is written.
const char *const kListEnds[] = {"$input_end", "$output_end", "$var_end", "$const_end"};

// The fields of a text, split at the delimiters.
class Fields {
public:
    // Takes over the null-terminated array from tk_tokenize and frees it in the destructor, which
    // is why copying is deleted. A null array counts as no fields. The strings last only as long
    // as this object, so callers copy what they keep.
    Fields(const char *text, const char *delimiters) : fields_(tk_tokenize(text, delimiters)) {
        while (fields_ && fields_[count_]) ++count_;
    }
    ~Fields() { tk_free(fields_); }
    Fields(const Fields &) = delete;
    Fields &operator=(const Fields &) = delete;
    int count() const { return count_; }
    // Not range-checked: compare with count() first.
    const char *operator[](int n) const { return fields_[n]; }

private:
    char **fields_;
    int count_ = 0;
};

struct ReadState {
    std::vector<BitSizeBlock> *blocks;
};

// Valid only once block_begin has appended a block, and the reference only until the next block is
// appended.
BitSizeBlock &current(void *context) { return static_cast<ReadState *>(context)->blocks->back(); }

// The numbers the partitioner writes: block numbers, lines and node ids are
// never negative; types and entry values are any int.
constexpr long long kIntMin = INT32_MIN, kIntMax = INT32_MAX;

int block_value(KeyLineReader &reader, char *rest, int selector, void *context) {
    Fields v(rest, kValueDelimiters);
    // A keyword without a value fails the read; no default is put in its place.
    if (v.count() < 1) return -1;
    BitSizeBlock &b = current(context);
    switch (selector) {
    case 0: return key_int(reader, v[0], "the block type", kIntMin, kIntMax, &b.type);
    case 1: b.function = v[0]; break;
    case 2: b.file = v[0]; break;
    default: return key_int(reader, v[0], "the line", 0, kIntMax, &b.line);
    }
    return 0;
}

// Entry lines up to the list's end keyword (or the end of the file).
int block_list(KeyLineReader &reader, char *, int selector, void *context) {
    BitSizeBlock &b = current(context);
    while (key_read_line(reader)) {
        char *word = nullptr, *rest = nullptr;
        if (!key_split_line(reader, &word, &rest)) continue;
        // Only the list's own end keyword closes it. Another list's end keyword counts as an entry
        // and fails for want of fields.
        if (!std::strcmp(word, kListEnds[selector])) return 0;
        Fields v(rest, kEntryDelimiters);
        if (selector < 3) {
            if (v.count() < 3) return -1;
            BitSizeEntry e;
            e.words[0] = word;
            e.words[1] = v[0];
            e.words[2] = v[1];
            if (key_int(reader, v[2], "the entry value", kIntMin, kIntMax, &e.value) != 0) return -1;
            b.lists[selector].push_back(e);
            continue;
        }
        if (v.count() < 4) return -1;
        int value, node;
        if (key_int(reader, v[2], "the entry value", kIntMin, kIntMax, &value) != 0 ||
            key_int(reader, v[3], "the constant's node id", 0, kIntMax, &node) != 0)
            return -1;
        // A constant's line carries its node id as one field more: in "c f g 7 12 ;" the value is
        // 7 and the node 12. The entry is stored in the variable list under the name declared for
        // node 12, and the word c is dropped. Without such a name the whole entry is left out.
        const char *name = sim_const_decl_name(node);
        if (!name) continue;
        BitSizeEntry e;
        e.words[0] = name;
        e.words[1] = v[0];
        e.words[2] = v[1];
        e.value = value;
        b.lists[2].push_back(e);
    }
    return 0;
}

int block_begin(KeyLineReader &reader, char *rest, int, void *context) {
    Fields v(rest, kValueDelimiters);
    if (v.count() < 1) return -1;
    auto *state = static_cast<ReadState *>(context);
    int number;
    // Checked before the block is appended, so a bad number leaves no empty block in the vector.
    // The append must in turn precede key_run_level, whose handlers write to the last block.
    if (key_int(reader, v[0], "the block number", 0, kIntMax, &number) != 0) return -1;
    state->blocks->emplace_back();
    state->blocks->back().number = number;
    static const KeyRow kBlock[] = {
        {"$type", 0, block_value},        {"$func", 1, block_value},        {"$file", 2, block_value},
        {"$line", 3, block_value},        {"$input_begin", 0, block_list},  {"$output_begin", 1, block_list},
        {"$var_begin", 2, block_list},    {"$const_begin", 3, block_list},  {"$block_end", 0, nullptr},
    };
    return key_run_level(reader, kBlock, std::size(kBlock), context);
}

} // namespace

// Appends to the vector without clearing it, and blocks read before a failure stay there. Returns
// -1 for a file that cannot be opened and -2 for a refused number.
int sim_read_bs_info(const char *path, std::vector<BitSizeBlock> &blocks) {
    FILE *file = std::fopen(path, "r");
    if (!file) {
        std::printf("selvk:Error: Can not open '%s'\n", path);
        return -1;
    }
    static const KeyRow kTop[] = {
        {"$block_begin", 0, block_begin},
        {"$block_end", 0, nullptr},
    };
    KeyLineReader reader;
    reader.file = file;
    reader.path = path;
    ReadState state{&blocks};
    int result = key_run_level(reader, kTop, std::size(kTop), &state);
    std::fclose(file);
    if (result != 0) std::printf("selvik:syntax error '%s' line=%d\n", path, reader.line_number);
    // Tested after the syntax message and ahead of the general result, so a refused number is
    // reported as -2 whatever the reader returned.
    if (!reader.refused.empty()) {
        std::printf("selvik : Error : %s\n", reader.refused.c_str());
        return -2;
    }
    return result;
}

int sim_write_bs_info(const char *path, const std::vector<BitSizeBlock> &blocks) {
    SimOutFile out;
    if (sim_out_open(&out, path)) {
        std::printf("selvk:Error : Can not open '%s'\n", path);
        return -1;
    }
    for (const BitSizeBlock &b : blocks) {
        std::fprintf(out.file, "$block_begin : %d ;\n", b.number);
        std::fprintf(out.file, "  $type : %d ;\n", b.type);
        // The dash keeps the line readable: without any value, block_value would reject it. It
        // reads back as the name "-", not as an empty one.
        std::fprintf(out.file, "  $func : %s ;\n", b.function.empty() ? "-" : b.function.c_str());
        std::fprintf(out.file, "  $file : %s ;\n", b.file.empty() ? "-" : b.file.c_str());
        std::fprintf(out.file, "  $line : %d ;\n", b.line);
        for (int l = 0; l < 3; ++l) {
            std::fprintf(out.file, "  %s_begin ;\n", kListNames[l]);
            for (const BitSizeEntry &e : b.lists[l])
                std::fprintf(out.file, "    %s %s %s %d ;\n", e.words[0].c_str(), e.words[1].c_str(),
                             e.words[2].c_str(), e.value);
            std::fprintf(out.file, "  %s_end ;\n", kListNames[l]);
        }
        std::fprintf(out.file, "$block_end ;\n");
    }
    // The output counts as written only when the commit succeeds, so its result is checked like
    // that of the open.
    if (sim_out_commit(&out)) {
        std::printf("selvk:Error : Can not open '%s'\n", path);
        return -1;
    }
    return 0;
}

int sim_convert_bs_info() {
    std::vector<BitSizeBlock> blocks;
    int read = sim_read_bs_info("./qel_work/bs_info.txt", blocks);
    // A damaged number or line is no block information to pass on.
    if (read == -2) return -2;
    // Also runs after a read that returned -1, with the blocks obtained so far, possibly none. The
    // function still returns -1 then; 0 needs both steps to succeed.
    int written = sim_write_bs_info("./qel_work/bs2_info.txt", blocks);
    return read || written ? -1 : 0;
}
