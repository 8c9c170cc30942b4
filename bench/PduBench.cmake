vexlor_add_bench(PduBench LIBS vexlor_pdu)
