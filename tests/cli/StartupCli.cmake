vexlor_add_test(startup_cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupCliTest.cpp
    LIBS vexlor_store)
add_dependencies(startup_cli_tests smsvexlor-cli)
