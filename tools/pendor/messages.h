// Every text pendor prints, in one place.
#pragma once

namespace pfl_msg {

// These texts are printf formats: each %s needs a string argument in the order of the text, and
// each text ends its own line.
constexpr const char *kUsage = "usage %s <input_cdfg> <output_cdfg> <bitwidth_limit>.\n";
constexpr const char *kBadBitWidth = "error: invalid max bitwidth '%s'.\n";
constexpr const char *kBadOption = "error: invalid option '%s'.\n";
constexpr const char *kCannotWrite = "error: cannot write '%s'.\n";
constexpr const char *kOutOfMemory = "error: out of memory.\n";

// Printed when a module call finds no function record; the call is then left unchanged and the run
// goes on.
constexpr const char *kNoDefinition = "warning: module call of '%s' has no definition in the design; it stays as it is.\n";
constexpr const char *kLeftPlain = "warning: function '%s' cannot be profiled; it stays as it is.\n";
constexpr const char *kMemberLeftOut = "warning: member '%s' of struct '%s' has no shadow; it is not profiled.\n";
constexpr const char *kParameterLeftOut = "warning: parameter '%s' of '%s' cannot be copied into its prototype.\n";

constexpr const char *kPortNoRelation =
    "error: pointer port '%s' of module call '%s' has no known target in qel_work/ptrtab.lst.\n";
constexpr const char *kPortPointerToPointer =
    "error: pointer port '%s' of module call '%s' reaches a pointer; pointers to pointers cannot be profiled.\n";
constexpr const char *kPortNoShadowStruct =
    "error: struct port '%s' of module call '%s' has no shadow struct.\n";
// Unlike the port errors around it, this one takes a third string, the target. The helper fail()
// in module_call.cpp supplies only port and call, so it cannot print this text.
constexpr const char *kPortTargetIndex =
    "error: pointer port '%s' of module call '%s' points beyond its target '%s'.\n";
constexpr const char *kPortUnsupported = "error: port '%s' of module call '%s' reaches an object that cannot be profiled.\n";

} // namespace pfl_msg
