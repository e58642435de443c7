# cmake -DFMTHOST=<tool> -DTEMPLATE=<fmthost.bash-completion.in> -DOUTPUT=<file> -P completion_from_help.cmake
#
# Writes the bash completion: TEMPLATE with its @OPTION_TABLE@ line
# replaced by the options of each command, read from the option lines of
# the tool's --help and of each command's --help, which the tool makes
# from its option table, and @COMMANDS@ by the commands its --help lists. An option line starts with two blanks, then
# "-x, --long VALUE" or "--long VALUE", then two blanks.
include("${CMAKE_CURRENT_LIST_DIR}/help_commands.cmake")

# The --help text of the tool, or of the command ARGN names.
function(help_of out)
  execute_process(COMMAND "${FMTHOST}" ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FMTHOST} ${ARGN} --help failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The long options of a help text, and "[OPTION]=VALUE" entries for the
# ones that take a value.
function(options_of text out_options out_arguments)
  string(REPLACE "\n" ";" lines "${text}")
  set(options "")
  set(arguments "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  (-([A-Za-z0-9]), )?--([a-z][a-z-]*)( ([A-Z]+))?(  |$)")
      set(short "${CMAKE_MATCH_2}")
      set(long "--${CMAKE_MATCH_3}")
      set(value "${CMAKE_MATCH_5}")
      list(APPEND options "${long}")
      if(NOT value STREQUAL "")
        list(APPEND arguments "[${long}]=${value}")
        if(NOT short STREQUAL "")
          list(APPEND arguments "[-${short}]=${value}")
        endif()
      endif()
    endif()
  endforeach()
  set(${out_options} "${options}" PARENT_SCOPE)
  set(${out_arguments} "${arguments}" PARENT_SCOPE)
endfunction()

help_of(tool_help)
options_of("${tool_help}" all_options all_arguments)
if(NOT all_options)
  message(FATAL_ERROR "${FMTHOST} --help lists no options")
endif()
list(JOIN all_options " " joined)
set(entries "[-]=\"${joined}\"")

fmthost_help_commands("${tool_help}" commands)
if(NOT commands)
  message(FATAL_ERROR "${FMTHOST} --help lists no commands")
endif()
foreach(command IN LISTS commands)
  help_of(command_help ${command})
  options_of("${command_help}" command_options command_arguments)
  list(JOIN command_options " " joined)
  string(APPEND entries " [${command}]=\"${joined}\"")
endforeach()

list(REMOVE_DUPLICATES all_arguments)
list(JOIN all_arguments " " arguments)
list(JOIN commands " " COMMANDS)
set(OPTION_TABLE "declare -gA _fmthost_options=(${entries})\ndeclare -gA _fmthost_argument=(${arguments})")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
