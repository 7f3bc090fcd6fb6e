# Writes the time the packages are dated with, in seconds since 1970, to OUT: SOURCE_DATE_EPOCH
# when set, or else the time of the commit in SOURCE. Run at every build, so that a build folder
# made at an earlier commit dates its packages as a fresh one does; OUT changes only with the time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${SOURCE}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 0)
endif()
file(WRITE "${OUT}.new" "${epoch}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
