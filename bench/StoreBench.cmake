vexlor_add_bench(StoreBench LIBS vexlor_lists)
