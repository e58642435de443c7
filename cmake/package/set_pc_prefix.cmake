# Run by the install after it copied kelv.pc (kelv_pc_file, relative to the
# prefix): the file names the prefix the install goes to, which only the
# install knows (cmake --install --prefix, or /usr for the package).
set(pc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${kelv_pc_file}")
file(READ "${pc}" text)
string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=${CMAKE_INSTALL_PREFIX}" text "${text}")
file(WRITE "${pc}" "${text}")
