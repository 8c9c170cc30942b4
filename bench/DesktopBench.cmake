# The desktop program's figures: plain Qt programs on the offscreen platform that print them (not Google
# Benchmark): the main window (list load, scrolling, start-up) and the user-interface thread during a
# mailing and a reception.
if(TARGET vexlor_desktop)
    add_executable(DesktopBench desktop/DesktopBench.cpp)
    target_include_directories(DesktopBench PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(DesktopBench PRIVATE vexlor_desktop)

    add_executable(MailingWindowBench desktop/MailingWindowBench.cpp)
    target_include_directories(MailingWindowBench PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                                                         ${PROJECT_SOURCE_DIR}/tools)
    target_link_libraries(MailingWindowBench PRIVATE vexlor_desktop vexlor_modem_sim)
    # The test PDU builder it borrows formats two-digit fields into three-byte buffers on purpose; g++ at -O2
    # cannot see that the values stay below 100.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(MailingWindowBench PRIVATE -Wno-format-truncation)
    endif()
endif()
