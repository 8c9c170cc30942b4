# The Release build the Debian package is made from is hardened as Debian builds its own packages:
# fortified libc calls, a stack protector, relocations read-only and bound at start, position-independent
# executables. The sanitizer and fuzz builds bring their own instrumentation and are left as they are.
option(VEXLOR_HARDEN "Harden the Release build (fortify, stack protector, relro, bind now, PIE)" ON)
if(VEXLOR_HARDEN AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VEXLOR_SANITIZE AND NOT VEXLOR_FUZZ)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Undefined first: a compiler that fortifies by default at another level would warn of a redefinition.
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
