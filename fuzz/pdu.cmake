foreach(target fuzz_parse_received_sms fuzz_parse_status_report fuzz_decode7bit)
    vexlor_add_fuzzer(${target} LIBS vexlor_pdu)
endforeach()
