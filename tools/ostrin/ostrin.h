// ostrin, the ANSI-C back end: the run context, the profile database of the
// formats that bit-size fixing chose, the model that ties it to the graph, and
// the builders of fixed-point declarations and fix_*/__syn_* calls.
//
// Every converted value lives in a plain int (long long above 32 bits); its
// format lives in its ProfileVariable, hung on the declaration through the
// node user pointer, and is written beside the declaration as a directive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "cdfg_access.h"
#include "var_table.h"

struct StructVariant;
struct StructRecord;
struct ProfileFile;
struct ProfileFunction;

// Rounding codes of a FixedFormat (not the DSP back end's order).
enum : int32_t { FIX_ROUND_TRUNCATE = 0, FIX_ROUND_HALF_EVEN = 1, FIX_ROUND_HALF_AWAY = 2 };
enum : int32_t { FIX_OVERFLOW_WRAP = 0, FIX_OVERFLOW_SATURATE = 1 };
enum : int32_t { FIX_KIND_INTEGER = 0, FIX_KIND_FIXED = 1, FIX_KIND_OTHER = 2 };

struct FixedFormat {
    int32_t kind = 0;
    int32_t integer_bits = 0;
    int32_t fraction_bits = 0;
    bool isSigned = false;
    int32_t overflow = 0;
    int32_t rounding = 0;
    StructVariant *variant = nullptr;

    int32_t width() const { return integer_bits + fraction_bits; }
    bool operator==(const FixedFormat &o) const {
        return kind == o.kind && integer_bits == o.integer_bits && fraction_bits == o.fraction_bits &&
               isSigned == o.isSigned && overflow == o.overflow && rounding == o.rounding && variant == o.variant;
    }
    bool operator!=(const FixedFormat &o) const { return !(*this == o); }
};

struct ProfileVariable {
    ProfileFile *file = nullptr;
    ProfileFunction *function = nullptr;
    ProfileVariable *parent = nullptr;
    std::string name;
    FixedFormat format;
    int declaration = 0;
    int converted_declaration = 0;
    std::map<std::string, ProfileVariable *> members;
    int parameter_index = -1;
};

struct ProfileFunction {
    ProfileFile *file = nullptr;
    std::string name;
    ProfileVariable *return_value = nullptr;
    std::map<std::string, ProfileVariable *> variables;
    std::map<std::string, StructRecord *> structs;
    int functionNode = 0; // its CFG_FUNCTION definition
    int converted_definition = 0;
    int converted_count = 0;
    // Called by a module call: its result reaches unconverted code in the
    // format of its return record.
    bool module_target = false;
    // Not a module target: the return record took the format of the first
    // value returned (the simulation hands a converted caller that value).
    bool return_adopted = false;
    // When the adopted format differs from the return record's own: the
    // record as the profile gave it. A caller that assigns the call's value
    // as it stands (y = f(x)) receives it through this format, as the
    // simulation passes that value through the return record first.
    ProfileVariable *call_result = nullptr;
    std::vector<int> loop_index_declarations;
    std::vector<int> free_loop_index_declarations;
    int constant_counter = 0;
    int temporary_counter = 0;
    std::map<std::string, int> constant_map;
};

struct ProfileFile {
    std::string name;
    std::map<std::string, ProfileVariable *> globals;
    std::map<std::string, ProfileFunction *> functions;
    int fileNode = 0;
    ProfileFunction *context_in = nullptr;
    ProfileFunction *context_out = nullptr;
};

struct MemberFormat {
    std::string name;
    FixedFormat format;
};

struct StructVariant {
    std::string name;
    std::map<int, int> definitions;
    std::map<std::string, MemberFormat> members;
};

struct StructRecord {
    ProfileFunction *owner = nullptr;
    std::string tag;
    std::set<int> definitions;
    std::vector<StructVariant *> variants;
};

struct StructScope {
    ProfileFile *file = nullptr;
    ProfileFunction *function = nullptr;
};

// A math function of the table in math_calls.cpp that converted code calls;
// made at its first call, when its section is appended to the math header.
struct MathFunctionUse {
    bool tbl_int = false; // exact in integers: no table file, a define line instead
};
inline constexpr int kMathFunctionCount = 22;

// The run context: one per process in the tool, one per case in the tests.
// It owns every record it hands out; records live as long as the context.
// The back-end core reaches it through BackEndContext: the graph, the side
// tables, the file map and the four hooks.
class AnsiConverter : public BackEndContext<ProfileFile, ProfileFunction, ProfileVariable> {
public:
    bool stdmath = false;
    int max_width = 32;
    std::string math_header_path;
    std::map<int, ProfileVariable *> declarations;
    std::map<int, int> replacements;
    std::map<std::string, StructRecord *> structs;
    std::set<int> copied_declarations;
    // Math calls converted so far; the header exists once this is above 0.
    int math_calls = 0;
    std::optional<MathFunctionUse> math_functions[kMathFunctionCount];
    // Set by a pass that reported an error which must end the run.
    bool failed = false;
    // Above 0 while a value nested in an expression (a branch, an operand,
    // an argument) is computed into a temporary of its own: a call there
    // hands over its value as the callee returned it.
    int nested_values = 0;

    AnsiConverter() = default;
    ~AnsiConverter() override;

    ProfileFile *new_file(const std::string &name);
    ProfileFunction *new_function(ProfileFile *file, const std::string &name);
    ProfileVariable *new_variable();
    StructRecord *new_struct_record(ProfileFunction *owner, const std::string &tag);
    StructVariant *new_variant();
    void drop_variant(StructVariant *variant);
    StructScope *new_scope(ProfileFile *file, ProfileFunction *function);
    bool wide() const { return max_width > 32; }

    int parse_fixedp_words(DirectiveFormat &out, int count, char **words) override;
    int make_prototype(int definition) override;
    int walk_function(ProfileFunction *function) override;
    int convert_module_call(ProfileFunction *function, int owner, int slot, int statement, int call) override;
    int module_call_value(ProfileFunction *function, int call) override;

private:
    std::vector<std::unique_ptr<ProfileFile>> file_store_;
    std::vector<std::unique_ptr<ProfileFunction>> function_store_;
    std::vector<std::unique_ptr<ProfileVariable>> variable_store_;
    std::vector<std::unique_ptr<StructRecord>> struct_store_;
    std::vector<std::unique_ptr<StructVariant>> variant_store_;
    std::vector<std::unique_ptr<StructScope>> scope_store_;
};

// ---- Command line and pass sequence -------------------------------------------------
int ansi_main(int argc, char **argv);
void ansi_print_usage(const char *program);
AnsiConverter &ansi_context();
int ansi_run(AnsiConverter &context, const char *input, const char *output, bool stdmath, int overflow,
             int rounding, int max_width);

// ---- Profile database ------------------------------------------------------------------
int ansi_read_result_pfl(AnsiConverter &context, const char *path);
ProfileVariable *ansi_add_profile_variable(AnsiConverter &context, ProfileFile *file, ProfileFunction *function,
                                           const char *word);
const char *ansi_format_text(const FixedFormat &format, std::string &buffer);
const VartabEntry *ptrtab_final_entry(VartabTables *tables, int relation_id);
ProfileFile *ansi_find_file(AnsiConverter &context, const std::string &name);
ProfileFunction *ansi_find_function(AnsiConverter &context, const std::string &file, const std::string &name);

// ---- Model of the design ---------------------------------------------------------------
ProfileFunction *ansi_build_model(AnsiConverter &context);
ProfileFunction *ansi_model_file(AnsiConverter &context, ProfileFile *file);
int ansi_model_function(AnsiConverter &context, ProfileFunction *function);
int ansi_model_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_struct_variable_variant(AnsiConverter &context, ProfileVariable *variable, bool is_parameter);
int ansi_make_struct_variant(AnsiConverter &context, ProfileVariable *variable, bool is_parameter);
StructRecord *ansi_find_struct_record(AnsiConverter &context, int struct_node);
StructVariant *ansi_find_equal_variant(StructRecord *record, const StructVariant *variant);
bool ansi_variants_match(const StructVariant *existing, const StructVariant *fresh);

// ---- Constant quantisation -------------------------------------------------------------
// `clamped`, when given, is set when the rounded value did not fit the form
// (it is then clamped to the form's extreme of its sign; NaN gives 0).
int32_t ansi_quantize_constant(double value, int fraction_bits, int rounding, bool *clamped = nullptr);
int64_t ansi_quantize_constant64(double value, int fraction_bits, int rounding, bool *clamped = nullptr);

// ---- Fixed-point declarations ----------------------------------------------------------
int ansi_integer_type(const AnsiConverter &context);
int ansi_make_fixed_declaration(AnsiConverter &context, ProfileVariable *record, const char *name,
                                bool convert_initializer);
int ansi_make_temp_declaration(AnsiConverter &context, ProfileVariable *record, const char *name);
int ansi_copy_declaration(AnsiConverter &context, int declaration, const char *name);
int ansi_make_function_head(AnsiConverter &context, ProfileFunction *function);
int ansi_copy_struct(AnsiConverter &context, int struct_node);
int ansi_copy_member(AnsiConverter &context, int member);
int ansi_make_return_declaration(AnsiConverter &context, int head);
enum class RecordSide { unconverted, converted };
int ansi_attach_records(AnsiConverter &context, ProfileVariable *record, RecordSide which);
int ansi_attach_records_to_declaration(AnsiConverter &context, int declaration, ProfileVariable *record);
// The overflow and rounding modes that the declaration's own fixedP or int
// directive names replace the record's.
int ansi_apply_directive_modes(AnsiConverter &context, ProfileVariable *record, int declaration);
// Copies a declaration's dimension chain as constants; the first copy or 0.
int ansi_copy_dimensions(AnsiConverter &context, int first_dimension);

// ---- Call builders ---------------------------------------------------------------------
int ansi_sign_macro(AnsiConverter &context, int isSigned);
int ansi_overflow_macro(AnsiConverter &context, int overflow);
int ansi_rounding_macro(AnsiConverter &context, int rounding);
int ansi_quantized_constant(AnsiConverter &context, int constant, const FixedFormat &format);
int ansi_call_syn_ftoi(AnsiConverter &context, int operand, int fraction_bits, int rounding);
int ansi_call_syn_ftoi2(AnsiConverter &context, int operand, int integer_bits, int fraction_bits, int overflow,
                        int rounding);
int ansi_call_syn_itof(AnsiConverter &context, int operand, int fraction_bits);
// __syn_itof around an expression (a call's scaled result), not a copy of a variable.
int ansi_wrap_fixed_value(AnsiConverter &context, int expression, int fraction_bits);
// A floating expression (a library call, say) into a format: the expression
// itself, not a copy, becomes the first argument of __syn_ftoi/__syn_ftoi2;
// the expression unchanged for a format that is not fixed point.
int ansi_wrap_float_value(AnsiConverter &context, int expression, const FixedFormat &format);
int ansi_call_fix_set(AnsiConverter &context, int operand, bool negate, const FixedFormat &source,
                      const FixedFormat &destination);
int ansi_call_fix_arith(AnsiConverter &context, int op, int a, const FixedFormat &fa, int b, const FixedFormat &fb,
                        const FixedFormat &result);
int ansi_call_fix_compare(AnsiConverter &context, int op, int a, const FixedFormat &fa, int b,
                          const FixedFormat &fb);
int ansi_call_fix_cond(AnsiConverter &context, int condition, int a, const FixedFormat &fa, int b,
                       const FixedFormat &fb, const FixedFormat &result);

// ---- Declarations and references ------------------------------------------------------
int ansi_dimension_sizes(AnsiConverter &context, int declaration, std::vector<int> &sizes);
int ansi_make_element_index(AnsiConverter &context, const std::vector<int> &sizes, int element,
                            std::vector<int> *created);
// The dotted path of a reference, written into the caller's buffer.
const char *ansi_member_path(AnsiConverter &context, int reference, std::string &buffer);
bool ansi_is_pointer_value(AnsiConverter &context, int reference);
bool ansi_is_array_value(AnsiConverter &context, int reference);
int ansi_loop_index_variable(AnsiConverter &context, ProfileFunction *function);
bool ansi_block_never_ran(AnsiConverter &context, int block);
bool ansi_is_stream_variable(AnsiConverter &context, int reference);

// ---- Copies with a change of format --------------------------------------------------
// What one statement's conversion produces: in statement mode every
// assignment comes wrapped in a statement of its own.
struct InsertionList {
    bool statement_mode = true;
    bool keep_statement = false;
    std::vector<int> nodes;
    void reset(bool statements) {
        statement_mode = statements;
        nodes.clear();
    }
};
// The declaration a copy reads for a reference: the end of its pointer
// relation when it has one, else its innermost member's declaration.
int ansi_copy_declaration_of(AnsiConverter &context, int reference);
// Mode 1: floating into fixed point; mode 3: fixed into fixed point.
int ansi_make_format_copy(AnsiConverter &context, ProfileFunction *function, int target, int source, int mode,
                          bool negate, InsertionList &out);

struct CdxMemberUse;
// Direction 1: floating into fixed point; 2: back. With `named`, struct
// members it does not name are left out (they keep the target's value).
int ansi_make_variable_copy(AnsiConverter &context, ProfileFunction *function, int target, int source, int direction,
                            std::vector<int> &out, const CdxMemberUse *named = nullptr);
int ansi_call_context_functions(AnsiConverter &context, std::vector<int> &before, std::vector<int> &after);

// ---- Fixed-point directives ------------------------------------------------------------
int ansi_parse_fixedp_words(AnsiConverter &context, DirectiveFormat &out, int count, char **words);

// ---- Walk from main and module calls ----------------------------------------------------
int ansi_walk_function(AnsiConverter &context, ProfileFunction *function);
// The __syn_itof reading of a converted module call's fixed-point result in
// a floating expression of the caller; the call itself for any other result.
int ansi_module_call_value(AnsiConverter &context, ProfileFunction *caller, int call);
int ansi_walk_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_module_call(AnsiConverter &context, ProfileFunction *caller, int owner, int slot, int statement,
                             int call);

// ---- Function and statement conversion ------------------------------------------------
int ansi_convert_function(AnsiConverter &context, ProfileFunction *function);
// Wrapping sums inside loops of a converted function (its head) keep the
// machine value's low bits at each step and wrap once behind the loop.
int ansi_widen_accumulators(AnsiConverter &context, int head);
int ansi_convert_statement(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_datapath(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_if(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_case(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_loop(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_return(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement);
int ansi_convert_initializer(AnsiConverter &context, ProfileVariable *record, int declaration);

// ---- Operations -----------------------------------------------------------------------
struct CallOutcome {
    int kind = 2; // 0 user function, 1 math function, 2 other library function
    ProfileFunction *callee = nullptr;
    int assigned = 0;
};
int ansi_convert_operation(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                           int operation, InsertionList &list);
int ansi_convert_assignment(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                            int edge, InsertionList &list);
int ansi_convert_unary(AnsiConverter &context, ProfileFunction *function, int op, int assigned, int operand,
                       InsertionList &list);
int ansi_convert_arithmetic(AnsiConverter &context, ProfileFunction *function, int op, int assigned, int left,
                            int right, InsertionList &list);
int ansi_convert_conditional(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                             int assigned, int condition, int left, int right, InsertionList &list);
int ansi_convert_comparison(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                            int operation, InsertionList &list);
int ansi_convert_call(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                      int call, CallOutcome &outcome, InsertionList &list);
int ansi_convert_user_call_arguments(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                     int statement, ProfileFunction *callee, int call, InsertionList &list);
// An argument computed in place (what runs only under ?:, && or ||): a
// negation, sum, difference, product or quotient of variables and
// constants is computed first into a temporary in a format that holds its
// exact value, and the argument becomes the temporary. 1 done, 0 not such
// an argument, -1 failure.
int ansi_argument_into_temporary(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                 int statement, int &expression, InsertionList &list);
int ansi_convert_library_call_arguments(AnsiConverter &context, ProfileFunction *function, int owner, int slot,
                                        int statement, int call);
void ansi_rename_variable_ref(AnsiConverter &context, int reference);
ProfileVariable *ansi_reference_record(AnsiConverter &context, int reference);
int ansi_reference_format(AnsiConverter &context, int reference, FixedFormat &format);

// ---- Constants ------------------------------------------------------------------------
int ansi_copy_constant(AnsiConverter &context, int constant);
int ansi_default_constant_format(AnsiConverter &context, int constant, FixedFormat &format);
int ansi_constant_argument(AnsiConverter &context, ProfileFunction *function, int constant);

// ---- Struct variants ------------------------------------------------------------------
int ansi_build_struct_variants(AnsiConverter &context);
int ansi_make_variant_definition(AnsiConverter &context, StructVariant *variant);
int ansi_make_variant_member(AnsiConverter &context, int member, const MemberFormat *format);
int ansi_variant_definition(AnsiConverter &context, StructVariant *variant, int struct_node);
// The variant's definition made in the file of the given node (a function
// returning a struct holds a private copy of the struct, not a link to it).
int ansi_variant_definition_in_file(AnsiConverter &context, StructVariant *variant, int node);
void ansi_variant_definitions_of(AnsiConverter &context, int struct_node, std::vector<int> &out);
void ansi_place_variant_definitions(AnsiConverter &context, int struct_def);

// ---- Passes still to come (each leaves the graph as it is) ----------------------------
int ansi_convert_globals(AnsiConverter &context);
int ansi_fix_externs_and_prototypes(AnsiConverter &context);
int ansi_add_context_prototypes(AnsiConverter &context);
int ansi_make_prototype(AnsiConverter &context, int definition);
int ansi_copy_parameter_declaration(AnsiConverter &context, int declaration, bool is_extern);
int ansi_fix_file_externs_and_prototypes(AnsiConverter &context, int file);

// ---- Math calls and the hardware math header ---------------------------------------
bool ansi_is_math_function(const char *name);
bool ansi_math_name_matches(const char *called, const char *function);
// 0 converted, -1 failure (the message is printed), 1 no math function matches.
int ansi_convert_math_call(AnsiConverter &context, ProfileFunction *function, int owner, int slot, int statement,
                           int call, CallOutcome &outcome, InsertionList &list);
int ansi_open_math_header(AnsiConverter &context);
int ansi_append_math_definition(AnsiConverter &context, const char *called, const MathFunctionUse &use);
int ansi_close_math_header(AnsiConverter &context);
// After a failed run: the header, which lacks its closing line, is removed.
void ansi_discard_math_header(AnsiConverter &context);
