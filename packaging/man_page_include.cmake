# cmake -DFMTHOST=<tool> -DBASE=<fmthost.h2m> -DOUTPUT=<file> -P man_page_include.cmake
#
# Writes help2man's include file: a COMMANDS section with each
# command's own --help text, the commands being the ones the tool's --help
# lists under "Commands:", then BASE.
include("${CMAKE_CURRENT_LIST_DIR}/../host/fmthost/help_commands.cmake")

execute_process(COMMAND "${FMTHOST}" --help OUTPUT_VARIABLE tool_help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FMTHOST} --help failed (${status})")
endif()

fmthost_help_commands("${tool_help}" commands)
if(NOT commands)
  message(FATAL_ERROR "${FMTHOST} --help lists no commands")
endif()

# The COMMANDS section comes first: help2man puts sections of its own
# choosing in the order the include file names them, and BASE's (such as
# CAVEATS) read best after the commands.
set(page "[commands]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${FMTHOST}" ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FMTHOST} ${command} --help failed (${status})")
  endif()
  # The VALUE forms and the exit statuses that follow a command's own text
  # are on the page once, from the tool's help.
  foreach(shared IN ITEMS "A VALUE is one of:" "Exit status:")
    string(FIND "${text}" "\n${shared}\n" at)
    if(at GREATER -1)
      string(SUBSTRING "${text}" 0 ${at} text)
      string(APPEND text "\n")
    endif()
  endforeach()
  # Plain text into roff: backslashes and hyphens escaped, a line that
  # starts with a control character made literal.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(HEX "${text}" bytes)
  if(bytes MATCHES "^(..)*[89a-f]")
    message(FATAL_ERROR "${FMTHOST} ${command} --help: a character beyond ASCII "
                        "that packaging/man_page_include.cmake cannot yet write in roff")
  endif()
  string(APPEND page ".SS \"fmthost ${command}\"\n.nf\n${text}.fi\n")
endforeach()
file(READ "${BASE}" base)
string(APPEND page "\n${base}")
file(WRITE "${OUTPUT}" "${page}")
