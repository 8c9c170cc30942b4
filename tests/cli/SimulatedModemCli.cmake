vexlor_add_test(simulated_modem_cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatedModemCliTest.cpp
    LIBS vexlor_base)
add_dependencies(simulated_modem_cli_tests smsvexlor-cli smsvexlor-modem-sim)
