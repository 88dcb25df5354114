# Included after every project() of a static cross-build: libraries are
# looked for as archives only, since the platform files set their own list
# of suffixes after the toolchain file ran.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
