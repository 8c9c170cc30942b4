# The commands for administrators and other programs, run as the real program against the simulator.
file(GLOB automation_cli_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Automation*Test.cpp)
vexlor_add_test(automation_cli_tests SOURCES ${automation_cli_sources} LIBS vexlor_store vexlor_modem_sim nlohmann_json::nlohmann_json)
add_dependencies(automation_cli_tests smsvexlor-cli smsvexlor-modem-sim)
