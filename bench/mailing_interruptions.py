#!/usr/bin/env python3
"""Random interruptions of a command-line mailing, each followed by `mail --continue`.

Every trial imports a list of N numbers, starts `smsvexlor-cli mail` against `smsvexlor-modem-sim`,
interrupts it after a random time with Ctrl-C (SIGINT), SIGTERM or SIGKILL, checks that the modem answers
"AT" with "OK" at once, runs `mail --continue` to the end and then counts, from the simulator's log and the
database: numbers the modem accepted twice, numbers neither accepted nor reported with an unknown result,
numbers reported in doubt, numbers whose processed flag disagrees with their records, lists left locked.

    bench/mailing_interruptions.py --build build-asan [--trials 20] [--numbers 200] [--parallel 5]
        [--modems 3]

With --modems N (N > 1) the list goes out as a joint mailing through N simulated modems, each driven by a
copy of the program of its own (the first opens the mailing, the others `--join` it); the interruption
hits one copy chosen at random (Ctrl-C, SIGTERM, SIGKILL) or pulls one modem out (its simulator is
killed), the other copies finish, and `mail --continue` goes on through all N modems in one process.
With --one-process a single copy drives all N modems (repeated --port) and the signal hits it.

Not a CI test: a full run takes several minutes of real time (the mailing's own waits).
"""

import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import termios
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from simulator_log import sim_log

EVENTS = {"stop": signal.SIGINT, "term": signal.SIGTERM, "kill": signal.SIGKILL}
# A joint mailing can also lose one of its modems.
JOINT_EVENTS = sorted(EVENTS) + ["pull"]


def number(i):
    return "7916%07d" % i


def modem_answers_at(path, limit=2.0):
    """Writes "AT\\r" to the modem and waits up to `limit` seconds for "OK"."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        attrs = termios.tcgetattr(fd)
        attrs[0] = 0
        attrs[1] = 0
        attrs[3] = 0
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        os.write(fd, b"AT\r")
        got = b""
        end = time.time() + limit
        while time.time() < end:
            try:
                got += os.read(fd, 256)
            except BlockingIOError:
                time.sleep(0.02)
            if b"OK" in got:
                return True
        return False
    finally:
        os.close(fd)


def accepted_counts(logs):
    """How many times each number's SMS-SUBMIT was accepted, over the simulators' logs."""
    accepted = {}
    for e in (e for log in logs for e in sim_log(log)):
        if "submit" in e and not e.get("failed"):
            n = e["submit"]["number"]
            accepted[n] = accepted.get(n, 0) + 1
    return accepted


def tally(numbers, accepted, records):
    """The figures of numbers 1..`numbers`: `accepted` from accepted_counts, `records` a number's
    (accepted records, in-doubt records, processed flag) in the database."""
    twice = lost = doubt = disagree = 0
    for i in range(1, numbers + 1):
        n = number(i)
        times = accepted.get(n, 0)
        ok, unknown, processed = records.get(n, (0, 0, False))
        twice += times > 1
        lost += times == 0 and unknown == 0
        doubt += unknown
        disagree += processed != (ok + unknown == 1)
    return {"twice": twice, "lost": lost, "in_doubt": doubt, "processed_disagree": disagree}


class Trial:
    def __init__(self, args, index, event, delay):
        self.args = args
        self.index = index
        self.event = event
        self.delay = delay
        self.dir = tempfile.mkdtemp(prefix="vexlor-interrupt-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir, HOME=self.dir)
        self.modem = os.path.join(self.dir, "modem")
        self.log = os.path.join(self.dir, "sim.log")
        self.sim = None

    def cli(self, *args, **kw):
        return subprocess.Popen([self.args.cli, "--data-dir", self.dir, *args], env=self.env, cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)

    def start_sim(self):
        with open(os.path.join(self.dir, "scenario.json"), "w") as f:
            f.write("{}")
        if os.path.lexists(self.modem):
            os.remove(self.modem)
        self.sim = subprocess.Popen([self.args.sim, "--link", self.modem, "--scenario",
                                     os.path.join(self.dir, "scenario.json"), "--log", self.log],
                                    env=self.env, cwd=self.dir, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.modem):
                return
            time.sleep(0.01)
        raise RuntimeError("the simulator did not start")

    def run(self):
        self.start_sim()
        try:
            with open(os.path.join(self.dir, "list.txt"), "w") as f:
                for i in range(1, self.args.numbers + 1):
                    f.write(number(i) + "\n")
            imp = self.cli("list", "import", os.path.join(self.dir, "list.txt"), "--name", "demo", "--text",
                           "Hello")
            imp.communicate()
            if imp.returncode != 0:
                raise RuntimeError("import failed")

            first = self.cli("mail", "--name", "demo", "--port", self.modem, "--pause", "0", "--no-report")
            out = []
            reader = threading.Thread(target=lambda: out.append(first.communicate()))
            reader.start()
            time.sleep(self.delay)
            first.send_signal(EVENTS[self.event])
            reader.join()
            # A process killed outright cannot close the message prompt it opened; the next program's
            # preparation sends ESC first. So after SIGKILL the modem counts as jammed only when the
            # connection test of the next program fails; after Stop and SIGTERM it must answer at once.
            at_prompt = not modem_answers_at(self.modem)
            jammed = at_prompt
            if at_prompt and self.event == "kill":
                test = self.cli("modem", "test", "--port", self.modem)
                try:
                    test.communicate(timeout=10)
                    jammed = test.returncode != 0
                except subprocess.TimeoutExpired:
                    test.kill()
                    test.communicate()

            second = self.cli("mail", "--name", "demo", "--port", self.modem, "--pause", "0", "--no-report",
                              "--continue")
            second.communicate()
            return self.figures(second.returncode, jammed, at_prompt)
        finally:
            self.sim.send_signal(signal.SIGKILL)
            self.sim.wait()
            if not self.args.keep:
                shutil.rmtree(self.dir, ignore_errors=True)

    def figures(self, second_status, jammed, at_prompt, logs=None):
        db = sqlite3.connect(os.path.join(self.dir, "Local Tables", "vexlor.sqlite3"))
        records = {}
        for i in range(1, self.args.numbers + 1):
            n = number(i)
            ok, unknown = db.execute(
                "select coalesce(sum(SendResultOK<>0),0), coalesce(sum(MR=257),0) from NumberLog where Number=?",
                (n,)).fetchone()
            processed, = db.execute("select Processed<>0 from NumberList where Number=?", (n,)).fetchone()
            records[n] = (ok, unknown, bool(processed))
        counts = tally(self.args.numbers, accepted_counts(logs or [self.log]), records)
        locked, = db.execute("select count(*) from List where Active<>0").fetchone()
        return {"trial": self.index, "event": self.event, "delay_s": round(self.delay, 2),
                "jammed": int(jammed), "left_at_prompt": int(at_prompt), **counts, "locked": locked,
                "continue_status": second_status}


class JointTrial(Trial):
    """One interruption of a joint mailing through several modems, each with a copy of the program."""

    def __init__(self, args, index, event, delay, victim):
        super().__init__(args, index, event, delay)
        self.victim = victim
        self.modems = [os.path.join(self.dir, "modem%d" % i) for i in range(args.modems)]
        self.logs = [os.path.join(self.dir, "sim%d.log" % i) for i in range(args.modems)]
        self.sims = [None] * args.modems

    def start_sim_at(self, i):
        scenario = os.path.join(self.dir, "scenario%d.json" % i)
        with open(scenario, "w") as f:
            json.dump({"imei": "3569380356438%02d" % i}, f)
        if os.path.lexists(self.modems[i]):
            os.remove(self.modems[i])
        self.sims[i] = subprocess.Popen([self.args.sim, "--link", self.modems[i], "--scenario", scenario,
                                         "--log", self.logs[i]], env=self.env, cwd=self.dir,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.modems[i]):
                return
            time.sleep(0.01)
        raise RuntimeError("the simulator did not start")

    def stop_sim_at(self, i):
        if self.sims[i] is not None:
            self.sims[i].send_signal(signal.SIGKILL)
            self.sims[i].wait()
            self.sims[i] = None

    def active(self):
        try:
            db = sqlite3.connect(os.path.join(self.dir, "Local Tables", "vexlor.sqlite3"), timeout=10)
            locked, = db.execute("select count(*) from List where Active<>0").fetchone()
            db.close()
            return locked > 0
        except sqlite3.Error:
            return False

    def run(self):
        for i in range(self.args.modems):
            self.start_sim_at(i)
        try:
            with open(os.path.join(self.dir, "list.txt"), "w") as f:
                for i in range(1, self.args.numbers + 1):
                    f.write(number(i) + "\n")
            imp = self.cli("list", "import", os.path.join(self.dir, "list.txt"), "--name", "demo", "--text",
                           "Hello")
            imp.communicate()
            if imp.returncode != 0:
                raise RuntimeError("import failed")

            started = time.time()
            ports = [a for m in self.modems for a in ("--port", m)]
            if self.args.one_process:
                copies = [self.cli("mail", "--name", "demo", *ports, "--pause", "0", "--no-report")]
            else:
                copies = [self.cli("mail", "--name", "demo", "--port", self.modems[0], "--pause", "0",
                                   "--no-report")]
                for _ in range(1000):
                    if self.active():
                        break
                    time.sleep(0.01)
                for i in range(1, self.args.modems):
                    copies.append(self.cli("mail", "--name", "demo", "--port", self.modems[i], "--pause", "0",
                                           "--no-report", "--join"))
            outs = [None] * len(copies)

            def read(k):
                outs[k] = copies[k].communicate()
            readers = [threading.Thread(target=read, args=(k,)) for k in range(len(copies))]
            for r in readers:
                r.start()
            time.sleep(max(0.0, self.delay - (time.time() - started)))
            if self.event == "pull":
                self.stop_sim_at(self.victim)
            else:
                copies[self.victim if len(copies) > 1 else 0].send_signal(EVENTS[self.event])
            for r in readers:
                r.join()
            at_prompt = jammed = False
            for i in range(self.args.modems):
                if self.sims[i] is None:
                    continue
                if not modem_answers_at(self.modems[i]):
                    at_prompt = True
                    # Only a copy killed outright may leave its modem at the prompt; the next program's
                    # connection test must free it.
                    test = self.cli("modem", "test", "--port", self.modems[i])
                    try:
                        test.communicate(timeout=10)
                        jammed = jammed or test.returncode != 0 or self.event != "kill"
                    except subprocess.TimeoutExpired:
                        test.kill()
                        test.communicate()
                        jammed = True
            if self.sims[self.victim] is None:
                self.start_sim_at(self.victim)

            second = self.cli("mail", "--name", "demo", *ports, "--pause", "0", "--no-report", "--continue")
            out, _ = second.communicate()
            status = second.returncode
            if status != 0 and "Список полностью обработан. Начать рассылку заново? -> Нет" in out:
                status = 0  # nothing was left for the continuation
            result = self.figures(status, jammed, at_prompt, self.logs)
            result["victim"] = self.victim
            result["others_status"] = [c.returncode for k, c in enumerate(copies) if k != self.victim
                                       and len(copies) > 1]
            db = sqlite3.connect(os.path.join(self.dir, "Local Tables", "vexlor.sqlite3"))
            result["runs_left"], = db.execute("select count(*) from MailingRun").fetchone()
            result["locked"] += result["runs_left"]
            return result
        finally:
            for i in range(self.args.modems):
                self.stop_sim_at(i)
            if not self.args.keep:
                shutil.rmtree(self.dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-asan")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--numbers", type=int, default=200)
    parser.add_argument("--parallel", type=int, default=5)
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--keep", action="store_true", help="keep each trial's folder")
    parser.add_argument("--modems", type=int, default=1, help="a joint mailing through this many modems")
    parser.add_argument("--one-process", action="store_true",
                        help="with --modems: one copy of the program drives every modem (repeated --port); "
                             "Ctrl-C, SIGTERM and SIGKILL hit all of them, a pull one modem")
    args = parser.parse_args()
    args.cli = os.path.abspath(os.path.join(args.build, "src/cli/smsvexlor-cli"))
    args.sim = os.path.abspath(os.path.join(args.build, "tools/modem-sim/smsvexlor-modem-sim"))
    rng = random.Random(args.seed)
    # About 0.9 s per number with the mailing's waits, after about 4 s of modem preparation.
    span = 4 + 0.9 * args.numbers / max(1, args.modems)
    if args.modems > 1:
        trials = [JointTrial(args, i + 1, rng.choice(JOINT_EVENTS), rng.uniform(5, span * 0.9),
                             rng.randrange(args.modems)) for i in range(args.trials)]
    else:
        trials = [Trial(args, i + 1, rng.choice(sorted(EVENTS)), rng.uniform(5, span * 0.9))
                  for i in range(args.trials)]
    events = JOINT_EVENTS if args.modems > 1 else sorted(EVENTS)
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        results = list(pool.map(lambda t: t.run(), trials))
    for r in results:
        print(json.dumps(r, ensure_ascii=False))
    total = {k: sum(r[k] for r in results) for k in ("jammed", "left_at_prompt", "twice", "lost", "in_doubt", "processed_disagree",
                                                     "locked")}
    soft = sum(r["in_doubt"] for r in results if r["event"] in ("stop", "term"))
    print("trials %d (%s), numbers %d" % (len(results), ", ".join(
        "%s %d" % (e, sum(r["event"] == e for r in results)) for e in events), args.numbers))
    if args.modems > 1:
        print("modems %d; other copies that did not finish with status 0: %d" % (
            args.modems, sum(1 for r in results for s in r["others_status"] if s != 0)))
    print("accepted twice %d, jammed modems %d, neither sent nor reported %d, in doubt %d (after stop/term %d), "
          "processed flag disagreeing %d, lists left locked %d, failed continuations %d; "
          "left at the prompt by SIGKILL and freed by the next program %d"
          % (total["twice"], total["jammed"], total["lost"], total["in_doubt"], soft,
             total["processed_disagree"], total["locked"], sum(r["continue_status"] != 0 for r in results),
             total["left_at_prompt"] - total["jammed"]))
    return 0 if total["twice"] == 0 and total["lost"] == 0 and total["jammed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
