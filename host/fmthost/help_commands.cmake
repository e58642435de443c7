# Included by the scripts that make files from fmthost's --help (the bash
# completion, the manual page's include file).
#
# fmthost_help_commands(<help text> <out>): the commands a --help lists,
# the lines between "Commands:" and the next blank line that start with
# two blanks and the command's name, in their order.
function(fmthost_help_commands text out)
  string(REPLACE "\n" ";" lines "${text}")
  set(in_commands FALSE)
  set(commands "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "Commands:")
      set(in_commands TRUE)
    elseif(in_commands AND line STREQUAL "")
      break()
    elseif(in_commands AND line MATCHES "^  ([a-z]+)( |$)")
      list(APPEND commands "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${commands}" PARENT_SCOPE)
endfunction()
