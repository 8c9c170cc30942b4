# The arrival and end-of-run sounds go through libcanberra (the freedesktop sound theme).
find_package(PkgConfig REQUIRED)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
target_link_libraries(vexlor_desktop PUBLIC PkgConfig::CANBERRA)
