#!/usr/bin/env python3
"""Messages arriving while receptions and mailings end, are killed or meet a failing listing.

Every trial starts `smsvexlor-modem-sim` with a control FIFO and feeds it messages at a steady rate
(`--rate` a second) while a first program runs and after it has gone: `smsvexlor-cli receive` killed
outright (SIGKILL) at a random moment, `receive` ended normally (SIGINT), a short `mail` run, or a
`receive` whose first listing of the SIM fails. A second `receive` then runs until every message fed has
had time to arrive and be read. From the simulator's log (what the modem accepted) and the database the
trial counts messages lost (accepted, never stored) and stored twice, and what the SIM still holds.

    bench/reception_interruptions.py --build build-asan [--trials 20] [--messages 40] [--rate 6]

Not a CI test: a full run takes minutes of real time.
"""

import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from simulator_log import sim_log

EVENTS = ("kill", "end", "mail", "listing")
SENDER = "79161234567"


class Trial:
    def __init__(self, args, index, event, delay):
        self.args = args
        self.index = index
        self.event = event
        self.delay = delay
        self.dir = tempfile.mkdtemp(prefix="vexlor-reception-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir, HOME=self.dir)
        self.modem = os.path.join(self.dir, "modem")
        self.control = os.path.join(self.dir, "control")
        self.log = os.path.join(self.dir, "sim.log")
        self.texts = ["t%d m%03d" % (index, i) for i in range(args.messages)]

    def cli(self, *args):
        return subprocess.Popen([self.args.cli, "--data-dir", self.dir, *args], env=self.env, cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def start_sim(self):
        # The first listing and its five repeats fail: the first program reads nothing from the SIM.
        scenario = {"fail_listings": [1, 2, 3, 4, 5, 6]} if self.event == "listing" else {}
        with open(os.path.join(self.dir, "scenario.json"), "w") as f:
            json.dump(scenario, f)
        self.sim = subprocess.Popen([self.args.sim, "--link", self.modem, "--scenario",
                                     os.path.join(self.dir, "scenario.json"), "--log", self.log,
                                     "--control", self.control],
                                    env=self.env, cwd=self.dir, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.modem) and os.path.exists(self.control):
                return
            time.sleep(0.01)
        raise RuntimeError("the simulator did not start")

    def feed(self):
        with open(self.control, "w") as fifo:
            for text in self.texts:
                fifo.write("%s %s\n" % (SENDER, text))
                fifo.flush()
                time.sleep(1.0 / self.args.rate)

    def first_run(self):
        if self.event == "mail":
            with open(os.path.join(self.dir, "list.txt"), "w") as f:
                f.write("79160000001\n79160000002\n79160000003\n")
            imp = self.cli("list", "import", os.path.join(self.dir, "list.txt"), "--name", "demo", "--text", "Hi")
            imp.communicate()
            run = self.cli("mail", "--name", "demo", "--port", self.modem, "--pause", "0", "--no-report")
            run.communicate()
            return run.returncode
        run = self.cli("receive", "--port", self.modem, "--seconds", "600")
        time.sleep(self.delay)
        run.send_signal(signal.SIGKILL if self.event == "kill" else signal.SIGINT)
        run.communicate()
        return run.returncode

    def run(self):
        self.start_sim()
        try:
            feeder = threading.Thread(target=self.feed)
            feeder.start()
            first_status = self.first_run()
            feeder.join()
            # Everything has been fed; the last messages arrived while nobody read.
            time.sleep(0.5)
            second = self.cli("receive", "--port", self.modem, "--seconds", str(self.args.drain))
            second.communicate()
            return self.figures(first_status, second.returncode)
        finally:
            self.sim.send_signal(signal.SIGKILL)
            self.sim.wait()
            if not self.args.keep:
                shutil.rmtree(self.dir, ignore_errors=True)

    def figures(self, first_status, second_status):
        accepted = sum(1 for e in sim_log(self.log) if "incoming" in e)
        db = sqlite3.connect(os.path.join(self.dir, "Local Tables", "vexlor.sqlite3"))
        stored = {}
        for text, in db.execute("select TextSMS from ReceivedSMS"):
            stored[text] = stored.get(text, 0) + 1
        lost = sum(1 for t in self.texts if stored.get(t, 0) == 0)
        twice = sum(1 for t in self.texts if stored.get(t, 0) > 1)
        listings = [e for e in sim_log(self.log) if e.get("command") == "AT+CMGL=4"]
        return {"trial": self.index, "event": self.event, "delay_s": round(self.delay, 2), "fed": len(self.texts),
                "accepted": accepted, "lost": lost, "twice": twice, "listings": len(listings),
                "first_status": first_status, "second_status": second_status}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-asan")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--messages", type=int, default=40)
    parser.add_argument("--rate", type=float, default=6.0, help="messages a second")
    parser.add_argument("--drain", type=int, default=12, help="seconds of the second reception")
    parser.add_argument("--events", default=",".join(EVENTS))
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--seed", type=int, default=18)
    parser.add_argument("--keep", action="store_true", help="keep each trial's folder")
    args = parser.parse_args()
    args.cli = os.path.abspath(os.path.join(args.build, "src/cli/smsvexlor-cli"))
    args.sim = os.path.abspath(os.path.join(args.build, "tools/modem-sim/smsvexlor-modem-sim"))
    events = args.events.split(",")
    rng = random.Random(args.seed)
    span = args.messages / args.rate
    trials = [Trial(args, i + 1, events[i % len(events)], rng.uniform(0.5, span)) for i in range(args.trials)]
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        results = list(pool.map(lambda t: t.run(), trials))
    for r in results:
        print(json.dumps(r, ensure_ascii=False))
    print("trials %d (%s), messages fed %d, accepted by the modem %d, lost %d, stored twice %d" % (
        len(results), ", ".join("%s %d" % (e, sum(r["event"] == e for r in results)) for e in events),
        sum(r["fed"] for r in results), sum(r["accepted"] for r in results), sum(r["lost"] for r in results),
        sum(r["twice"] for r in results)))


if __name__ == "__main__":
    main()
