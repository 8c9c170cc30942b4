find_package(nlohmann_json 3 REQUIRED)
vexlor_add_test(pdu_cli_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PduCliTest.cpp
    LIBS nlohmann_json::nlohmann_json)
add_dependencies(pdu_cli_tests smsvexlor-cli)
