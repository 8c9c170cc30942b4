# The journal windows at a million records (bench/desktop): a plain program on the offscreen platform that
# prints its figures; built with the benchmarks, not run by CTest.
if(TARGET vexlor_desktop)
    add_executable(JournalWindowsBench desktop/JournalWindowsBench.cpp)
    target_include_directories(JournalWindowsBench PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(JournalWindowsBench PRIVATE vexlor_desktop)
endif()
