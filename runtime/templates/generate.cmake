# Writes the math templates of the three fixed-point outputs, which the back
# ends copy verbatim into the output's math header after the simulation's
# .def file of the function. A template is: a comment naming it, the guarded
# fragments of the integer math core it needs (cut from runtime/mathcore/
# qel_core.h, so the output computes what the simulation computed), the
# family's guarded common text, and the wrapper that gives the back end's
# function. Wrappers come from a few shapes (*.in) in which @F@ is the
# function, @FU@ its upper-case name and @P@ a per-shape extra.
# The result goes to ${BRIVAN_GENERATED_TEMPLATES_DIR}, staged into
# libbrivan/template.

include(${CMAKE_CURRENT_LIST_DIR}/../generated_text.cmake)

set(BRIVAN_GENERATED_TEMPLATES_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated_template)
set(BRIVAN_GENERATED_TEMPLATES)
set(_tmpl_src ${CMAKE_CURRENT_LIST_DIR})
set(_core_file ${CMAKE_CURRENT_LIST_DIR}/../mathcore/qel_core.h)

file(READ ${_core_file} _core_text)
# _tmpl_core_fragment(<part> <var>): the text from "#ifndef QEL_CORE_<part>_DONE"
# to its closing "#endif /* QEL_CORE_<part>_DONE */".
function(_tmpl_core_fragment part var)
  string(FIND "${_core_text}" "#ifndef QEL_CORE_${part}_DONE\n" b)
  set(close "#endif /* QEL_CORE_${part}_DONE */\n")
  string(FIND "${_core_text}" "${close}" e)
  if(b LESS 0 OR e LESS b)
    message(FATAL_ERROR "qel_core.h: no fragment ${part}")
  endif()
  string(LENGTH "${close}" cl)
  math(EXPR n "${e} + ${cl} - ${b}")
  string(SUBSTRING "${_core_text}" ${b} ${n} text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
foreach(part WIDE BASIC TRANS TABLE)
  _tmpl_core_fragment(${part} _core_${part})
endforeach()

# brivan_math_template(<file name> <function> <shape> HEAD <text> PARTS <core parts...>
#                      COMMON <common fragments...> [P <extra>] [INCLUDE <header>])
function(brivan_math_template name f shape)
  cmake_parse_arguments(T "" "HEAD;P;INCLUDE" "PARTS;COMMON" ${ARGN})
  string(TOUPPER ${f} fu)
  set(text "/* ${name} - ${T_HEAD} */\n")
  if(T_INCLUDE)
    string(APPEND text "#include ${T_INCLUDE}\n")
  endif()
  foreach(part ${T_PARTS})
    string(APPEND text "${_core_${part}}")
  endforeach()
  foreach(piece ${T_COMMON} ${shape})
    file(READ ${_tmpl_src}/${piece} ptext)
    string(APPEND text "${ptext}")
  endforeach()
  string(REPLACE "@F@" "${f}" text "${text}")
  string(REPLACE "@FU@" "${fu}" text "${text}")
  string(REPLACE "@P@" "${T_P}" text "${text}")
  set(out ${BRIVAN_GENERATED_TEMPLATES_DIR}/${name})
  brivan_write_generated(${out} "${text}" "${shape}")
  set(BRIVAN_GENERATED_TEMPLATES ${BRIVAN_GENERATED_TEMPLATES} ${out} PARENT_SCOPE)
endfunction()

set(_basic fabs floor ceil fmod ldexp modf frexp sqrt)
set(_tables sin cos tan asin acos atan atan2)
set(_two pow fmod ldexp atan2)
set(_all fabs pow ldexp modf frexp fmod sqrt exp log10 log cos sin tan acos asin atan atan2 sinh cosh tanh floor ceil)

# The core parts and the table-period argument of a function.
function(_tmpl_parts f tables var pvar)
  if(f IN_LIST _basic)
    set(parts WIDE BASIC)
  elseif(tables AND f IN_LIST _tables)
    set(parts WIDE TRANS TABLE)
  else()
    set(parts WIDE TRANS)
  endif()
  set(${var} ${parts} PARENT_SCOPE)
  string(TOUPPER ${f} fu)
  if(f STREQUAL "sin" OR f STREQUAL "cos")
    set(${pvar} ", QEL_${fu}_TBL_PERIOD" PARENT_SCOPE)
  else()
    set(${pvar} "" PARENT_SCOPE)
  endif()
endfunction()

# The variants of a function in a family (ac or sw): the plain one, _n for the
# table functions and sqrt, and sqrt's _n2.
function(_tmpl_variants f family var)
  set(v ${family})
  if(f IN_LIST _tables OR f STREQUAL "sqrt")
    list(APPEND v ${family}_n)
  endif()
  if(f STREQUAL "sqrt")
    list(APPEND v ${family}_n2)
  endif()
  set(${var} ${v} PARENT_SCOPE)
endfunction()

function(_tmpl_shape f prefix tables var)
  if(f STREQUAL "modf" OR f STREQUAL "frexp")
    set(s ${prefix}_split.in)
  elseif(tables AND f IN_LIST _tables)
    if(f IN_LIST _two)
      set(s ${prefix}_tbl_two.in)
    else()
      set(s ${prefix}_tbl_one.in)
    endif()
  elseif(f IN_LIST _two)
    set(s ${prefix}_two.in)
  else()
    set(s ${prefix}_one.in)
  endif()
  set(${var} ${s} PARENT_SCOPE)
endfunction()

# ANSI-C: one template per called name; the f spellings define their
# function's qel_<f>_hw under the same guard. Table functions use the .def's
# table when it says the simulation did.
foreach(called ${_all} acosf asinf atan2f atanf ceilf cosf expf fabsf floorf fmodf frexpf ldexpf log10f logf modff
               powf sinf sqrtf tanf)
  string(REGEX REPLACE "f$" "" f ${called})
  if(NOT f IN_LIST _all)
    set(f ${called})
  endif()
  _tmpl_parts(${f} TRUE parts period)
  _tmpl_shape(${f} c TRUE shape)
  brivan_math_template(qel_${called}_c.tmpl ${f} ${shape} HEAD "${called} for the ANSI-C output: qel_${f}_hw"
    PARTS ${parts} COMMON c_common.in P "${period}" INCLUDE "\"fix_b.h\"")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_core_file})
file(GLOB _tmpl_inputs ${_tmpl_src}/*.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tmpl_inputs})

# AlgorithmicC: 18 plain templates, 8 table-named ones (the same double
# computation: it is more accurate than a table) and sqrt's _n2, which adds
# the name the back end uses for wide arguments.
foreach(f acos asin atan atan2 cos sin tan sqrt exp log log10 pow frexp fabs floor fmod ldexp modf)
  _tmpl_variants(${f} ac variants)
  set(common ac_common.in)
  set(p "")
  if(f STREQUAL "atan2" OR f STREQUAL "pow")
    set(shape ac_gen_two.in)
  elseif(f STREQUAL "frexp")
    set(shape ac_frexp.in)
  elseif(f STREQUAL "fabs" OR f STREQUAL "floor")
    set(shape ac_inst_one.in)
  elseif(f STREQUAL "fmod" OR f STREQUAL "ldexp" OR f STREQUAL "modf")
    set(shape ac_${f}.in)
  else()
    set(shape ac_gen_one.in)
    if(f STREQUAL "asin" OR f STREQUAL "acos")
      set(p qel_ac_clamp1)
    endif()
  endif()
  foreach(v ${variants})
    set(shapes ${shape})
    if(v STREQUAL "ac_n2")
      list(APPEND shapes ac_sqrt_long.in)
    endif()
    brivan_math_template(qel_${f}_${v}.tmpl ${f} "${shapes}" HEAD "${f} for the AlgorithmicC output"
      COMMON ${common} P "${p}" INCLUDE "<math.h>")
  endforeach()
endforeach()

# DSP: 22 plain templates (full precision), the table variants _n of the
# seven table functions and sqrt, and sqrt's _n2 with the double-word name.
foreach(f ${_all})
  _tmpl_variants(${f} sw variants)
  foreach(v ${variants})
    set(tables FALSE)
    if(NOT v STREQUAL "sw")
      set(tables TRUE)
    endif()
    _tmpl_parts(${f} ${tables} parts period)
    _tmpl_shape(${f} sw ${tables} shape)
    set(include "")
    if(f STREQUAL "modf" OR f STREQUAL "frexp")
      set(include "<string.h>")
    endif()
    if(f STREQUAL "sqrt" AND NOT v STREQUAL "sw")
      set(shape sw_sqrt_n.in)
      if(v STREQUAL "sw_n2")
        list(APPEND shape sw_sqrt_long.in)
      endif()
    endif()
    brivan_math_template(qel_${f}_${v}.tmpl ${f} "${shape}" HEAD "${f} for the DSP output: qel_${f}_sw"
      PARTS ${parts} P "${period}" INCLUDE "${include}")
  endforeach()
endforeach()
