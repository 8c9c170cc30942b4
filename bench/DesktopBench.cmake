# The desktop program's figures: a plain program on the offscreen platform (not Google Benchmark).
if(TARGET vexlor_desktop)
    add_executable(DesktopBench desktop/DesktopBench.cpp)
    target_include_directories(DesktopBench PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(DesktopBench PRIVATE vexlor_desktop)
endif()
