// ormak, the AlgorithmicC back end: its records, its run context and the
// passes that rewrite the fixed graph into ac_fixed/ac_int code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "backend.h"

struct ProfileFile;
struct ProfileFunction;
struct ProfileVariable;
struct StructVariant;

// The format of one variable or value.
struct FixedFormat {
    int kind = 0;      // 0 integer, 1 fixed point, 2 struct or no format of its own
    int intBits = 0;
    int fracBits = 0;
    int widthMode = 0; // 0 int+frac, 1 frac with integer part -shift, 2 int with integer part int+shift, 3 double
    int shift = 0;
    bool isSigned = false;
    int overflow = 0;  // 0 wrap, 1 saturate
    int rounding = 0;  // 0 truncate toward zero, 1 nearest even, 2 nearest away from zero
    StructVariant *structVariant = nullptr;

    void clear() { *this = FixedFormat(); }
    void copy(const FixedFormat &other) { *this = other; }
};

struct ProfileVariable {
    ProfileFile *file = nullptr;
    ProfileFunction *function = nullptr;
    ProfileVariable *parent = nullptr;
    std::string name;
    FixedFormat format;
    int declNode = 0;
    int newDeclNode = 0;
    std::map<std::string, ProfileVariable *> members;
    int useCount = 0;
    ProfileVariable *copy = nullptr;
};

struct ProfileFunction {
    ProfileFile *file = nullptr;
    std::string name;
    ProfileVariable *returnValue = nullptr;
    std::map<std::string, ProfileVariable *> variables;
    int functionNode = 0;
    int newFunctionNode = 0;
    int convertCount = 0;
    std::vector<int> loopCounters;
    std::vector<int> freeLoopCounters;
    int portCounter = 0;
};

struct ProfileFile {
    std::string name;
    std::map<std::string, ProfileVariable *> globals;
    std::map<std::string, ProfileFunction *> functions;
    int fileNode = 0;
    ProfileFunction *copyInFunction = nullptr;
    ProfileFunction *copyOutFunction = nullptr;
};

struct MemberFormat {
    std::string name;
    FixedFormat format;
    int memberNode = 0;
};

struct StructVariant {
    ProfileFile *file = nullptr;
    std::string tag;
    std::string newTag;
    std::map<std::string, MemberFormat> members;
    int structNode = 0;
    int variantNode = 0;
};

// The run context; one per process.
class AcConverter : public BackEndContext<ProfileFile, ProfileFunction, ProfileVariable> {
public:
    bool keepStdMath = false;
    int maxBits = 32;
    bool dumpValues = false;
    std::string mathHeaderPath;
    std::map<int, ProfileVariable *> declVariables;
    std::map<int, ProfileVariable *> createdVariables;
    std::map<int, int> convertedDecls;
    // Static locals of the functions being converted that move to file scope
    // once their function is done (see function_conversion.cpp).
    struct StaticLocal {
        int owner, slot, made, source;
    };
    std::vector<StaticLocal> staticLocals;
    std::vector<StructVariant *> structVariants;
    int mathHeaderOpens = 0;
    std::vector<int> mathUse;
    bool mathFailed = false; // BRIVAN was not set: the run fails
    int castCounter = 0;

    int walk_function(ProfileFunction *function) override;
    int convert_module_call(ProfileFunction *function, int owner, int slot, int statement, int call) override;
    int module_call_value(ProfileFunction *function, int call) override;
    int parse_fixedp_words(DirectiveFormat &out, int count, char **words) override;
    int make_prototype(int definition) override;
};

// Settings of the math header, from the command line.
struct MathSettings {
    int cosTable = 1;
    int acosTable = 1;
    int tanTable = 1;
    int atanTable = 1;
    int atan2Table = 1;
    int sqrtTableMode = 1;
    bool hasPrefix = false;
    std::string mathHeaderPrefix;
};
extern MathSettings acb_math_settings;

// ---- Entry -----------------------------------------------------------------------------
int acb_main(int argc, char **argv);
AcConverter &acb_context();
int acb_run(AcConverter &ctx, const char *inputPath, const char *outputPath, bool keepStdMath, int overflow,
            int rounding, int maxBits, bool dump);

// ---- Profile database ------------------------------------------------------------------
int acb_read_result_pfl(AcConverter &ctx, const char *path);
ProfileVariable *acb_add_profile_variable(AcConverter &ctx, ProfileFile *file, ProfileFunction *function,
                                          const char *markedPath);
ProfileFile *acb_get_file_record(AcConverter &ctx, const char *fileName);
ProfileFunction *acb_get_function_record(AcConverter &ctx, const char *fileName, const char *functionName);
ProfileFile *acb_file_record_of_node(AcConverter &ctx, int fileNode);
// The AlgorithmicC type text of a format, written into the buffer (256
// bytes serve every format) and returned.
const char *acb_format_type_text(const FixedFormat &format, char *buffer);
// The width the type text gives an integer or fixed-point format (1 or more
// for a type the AC headers accept).
int acb_format_width(const FixedFormat &format);

// ---- Directives and ports ---------------------------------------------------------------
int acb_parse_fixedp_words(AcConverter &ctx, DirectiveFormat &out, int count, char **words);
std::string acb_next_port_name(ProfileFunction *function);

// ---- Walk ----------------------------------------------------------------------------------
int acb_walk_function(AcConverter &ctx, ProfileFunction *function);
int acb_walk_statement(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement);
int acb_walk_loop(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement);
int acb_walk_case(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement);
int acb_walk_if(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement);
int acb_convert_module_call(AcConverter &ctx, ProfileFunction *function, int owner, int slot, int statement,
                            int call);
int acb_make_prototype(AcConverter &ctx, int definition);

// ---- Registration and struct variants ---------------------------------------------------
ProfileFunction *acb_register_model(AcConverter &ctx);
ProfileFunction *acb_register_file(AcConverter &ctx, ProfileFile *file);
int acb_register_function(AcConverter &ctx, ProfileFunction *function);
int acb_register_statement(AcConverter &ctx, ProfileFunction *function, int statement);
int acb_bind_struct_variant(AcConverter &ctx, ProfileVariable *record, bool excludeIndirect);
StructVariant *acb_build_struct_variant(AcConverter &ctx, ProfileVariable *record);
StructVariant *acb_unify_struct_variant(AcConverter &ctx, StructVariant *variant);
bool acb_struct_variants_match(AcConverter &ctx, StructVariant *listed, StructVariant *candidate);
int acb_rename_variables(AcConverter &ctx);

// ---- Declarations ----------------------------------------------------------------------------
int acb_emit_struct_definitions(AcConverter &ctx, int fileNode);
int acb_make_struct_definition(AcConverter &ctx, StructVariant *variant);
int acb_make_member_declaration(AcConverter &ctx, int memberDecl, const MemberFormat &member);
int acb_make_ac_declaration(AcConverter &ctx, int decl, ProfileVariable *record, const char *name);
void acb_flatten_initializer(AcConverter &ctx, int decl);
// CfgDecl_DIMCNT and new constant dimensions copied from the source's sizes.
void acb_rebuild_dimensions(AcConverter &ctx, int made, int source);

// ---- Global copies and loop counters ----------------------------------------------------------
int acb_make_global_copy_functions(AcConverter &ctx, ProfileFile *file);
// Extern declarations of a global that another file defines and converts
// get an extern declaration of its copy, so converted code here uses it.
int acb_link_extern_globals(AcConverter &ctx, ProfileFile *file);
int acb_make_copy_function(AcConverter &ctx, int fileNode, bool copyIn);
int acb_build_global_copy(AcConverter &ctx, ProfileFunction *function, int dstDecl, int srcDecl, std::vector<int> &out);
int acb_take_loop_counter(AcConverter &ctx, ProfileFunction *function);
int acb_declare_loop_counters(AcConverter &ctx);

// ---- Prototypes --------------------------------------------------------------------------------
int acb_fix_file_prototypes(AcConverter &ctx, int fileNode);
int acb_make_prototype_parameter(AcConverter &ctx, int declaration, bool externFlag);
bool be_ref_is_address(AcConverter &ctx, int ref);
bool be_ref_is_array(AcConverter &ctx, int ref);
bool be_is_math_function(AcConverter &ctx, const char *name);
bool acb_is_generic_math_function(AcConverter &ctx, const char *name);
bool be_is_std_stream(AcConverter &ctx, int ref);
int acb_make_plain_declaration(AcConverter &ctx, int decl, const char *name);
int acb_make_record_declaration(AcConverter &ctx, ProfileVariable *record);
int acb_make_function_node(AcConverter &ctx, ProfileFunction *function);
int acb_add_global_copy_prototypes(AcConverter &ctx, int fileNode);
