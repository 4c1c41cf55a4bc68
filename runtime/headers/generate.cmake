# Assembles the installed fixed-point headers. They share one integer core,
# written once in the *.frag files; each header pastes the fragments it names
# (a line "@FRAGMENT <name>@") under a prefix of its own, so that any of them
# can be copied or included alone or together with the others. fix_b.h and
# fix_b64.h come from one text that differs only in its value type.
# The result goes to ${BRIVAN_GENERATED_HEADERS_DIR}, staged with runtime/include.

include(${CMAKE_CURRENT_LIST_DIR}/../generated_text.cmake)

set(BRIVAN_GENERATED_HEADERS_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated_include)
set(BRIVAN_GENERATED_HEADERS)
set(_hdr_src ${CMAKE_CURRENT_LIST_DIR})

# brivan_assemble_header(<output name> <source> KEY=VALUE ...)
function(brivan_assemble_header name source)
  set(in ${_hdr_src}/${source})
  file(READ ${in} text)
  set(deps ${in})
  string(REGEX MATCHALL "@FRAGMENT [a-z0-9_]+@" frags "${text}")
  foreach(f IN LISTS frags)
    string(REGEX REPLACE "@FRAGMENT ([a-z0-9_]+)@" "\\1" fname "${f}")
    file(READ ${_hdr_src}/${fname}.frag ftext)
    list(APPEND deps ${_hdr_src}/${fname}.frag)
    string(REPLACE "${f}\n" "${ftext}\n" text "${text}")
  endforeach()
  foreach(kv IN LISTS ARGN)
    string(FIND "${kv}" "=" eq)
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR vstart "${eq} + 1")
    string(SUBSTRING "${kv}" ${vstart} -1 value)
    string(REPLACE "@${key}@" "${value}" text "${text}")
  endforeach()
  string(REPLACE "@NAME@" "${name}" text "${text}")
  set(out ${BRIVAN_GENERATED_HEADERS_DIR}/${name})
  brivan_write_generated(${out} "${text}" ${source})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${deps})
  set(BRIVAN_GENERATED_HEADERS ${BRIVAN_GENERATED_HEADERS} ${out} PARENT_SCOPE)
endfunction()

brivan_assemble_header(fix_b.h fix_b.h.in P=__fixb_ NL=8 NO128=FIX_B_TEST_NO_INT128
  VALUE_T=int VALUE_BITS=32)
brivan_assemble_header(fix_b64.h fix_b.h.in P=__fixb_ NL=8 NO128=FIX_B_TEST_NO_INT128
  "VALUE_T=long long" VALUE_BITS=64)
brivan_assemble_header(dsp_rnd.h dsp_rnd.h.in P=_bvnRnd_)
brivan_assemble_header(dsp_mul.h dsp_mul.h.in P=_bvnMul_ NL=3 NO128=DSP_TEST_NO_INT128)
brivan_assemble_header(dsp_mul_dw.h dsp_mul_dw.h.in P=_bvnMulDw_ NL=3 NO128=DSP_TEST_NO_INT128)
brivan_assemble_header(dsp_arith.h dsp_arith.h.in P=_bvnArith_ NL=3 NO128=DSP_TEST_NO_INT128)
brivan_assemble_header(dsp_div.h dsp_div.h.in P=_bvnDiv_ NL=8 NO128=DSP_TEST_NO_INT128)
brivan_assemble_header(dsp_ecalc.h dsp_ecalc.h.in P=_bvnEcalc_)
