# The desktop program's user-interface thread during a mailing and a reception (a plain Qt program on the
# offscreen platform that prints its figures).
if(TARGET vexlor_desktop)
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
