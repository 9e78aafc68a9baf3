# cmake -DIN=HEADER -DOUT=COPY -P public_header.cmake
# Writes the installed copy of one of the utility library's headers: the
# tree's own includes, named from the source root ("utility/drives.h"),
# become includes under tev/ (<tev/utility/drives.h>), so that a program
# built against the installed headers needs the include directory alone.
file(READ ${IN} text)
string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <tev/\\1>" text "${text}")
file(WRITE ${OUT} "${text}")
