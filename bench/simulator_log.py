"""The JSON-lines log of `smsvexlor-modem-sim`, shared by the interruption benches."""

import json
import os


def sim_log(path):
    """Every complete entry of the simulator's log; a line cut off by a kill is passed over."""
    entries = []
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line.endswith("}"):
                    entries.append(json.loads(line))
    return entries
