# brivan_write_generated(<file> <text> <what>): fails the configuration when
# the text still holds an @NAME@ placeholder (naming <what> and the file), and
# writes the file only when its text changes, so that a reconfiguration does
# not rebuild everything that depends on it.
function(brivan_write_generated out text what)
  string(REGEX MATCH "@[A-Za-z0-9_ ]+@" left "${text}")
  if(left)
    get_filename_component(name ${out} NAME)
    message(FATAL_ERROR "${what}: nothing substitutes ${left} in ${name}")
  endif()
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${out} "${text}")
  endif()
endfunction()
