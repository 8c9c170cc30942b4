#!/usr/bin/env python3
"""Random interruptions of a joint mailing on one PostgreSQL server from two data directories, each
followed by `mail --continue`.

Two data directories stand for two machines ("A" and "B"), both using one database of a throw-away server
(scripts/pg-test-server.sh). Each trial starts its own server in a short folder under /tmp, waits until the
server is past the program's restart grace (50 s; the servers of the next trials start ahead, so the wait
is paid once), imports an N-number list from A and mails it jointly through two simulated modems per
machine. On each machine the two modems are driven either by two copies of the program (`--port` each,
every copy after the first with `--join`) or by one copy with two `--port`s; the form is drawn per
machine, and A passes the server with `--database`, B with SMSVEXLOR_DATABASE, or the other way round.

After a random delay one event hits the mailing, sometimes a second one later:
  stop, term, kill   Ctrl-C, SIGTERM or SIGKILL of one copy of the program;
  pull               one modem pulled out (its simulator killed; it comes back for the continuation);
  restart            the server restarted (`pg-test-server.sh restart`) under the running copies.
Every trial can draw a restart, and a run of several trials has at least one restart in five trials;
half the first restarts come in the mailing's first seconds.
When the mailing still goes on once the restart's grace is over, a copy started on machine B then
(`list ls`) must leave the list's Active flag alone: the copies mailing have taken their slots again.

The copies left finish; every modem still plugged in must answer "AT" at once (only a modem whose copy
was killed outright may be left at the message prompt, and the next program's connection test must free
it). Then the continuation runs jointly from both machines, as users on two machines would: A runs
`mail --continue` through its two modems and, once the list is being mailed, B joins it with
`mail --continue --join` through its two, so that the continuation settles the marks the other machine's
copies left, across machines. The figures come from the simulators' logs and from the database (psql):
numbers accepted twice, numbers neither accepted nor reported in doubt (MR=257), numbers in doubt, numbers
whose processed flag disagrees with their records, accepted records without an accepted SMS-SUBMIT
(phantom), lists left Active and MailingRun rows left (locked), sending marks left, flags cleared under
a mailing, failed continuations, copies that did not end, jammed modems, and lines on standard error
without a word of Russian.

    bench/server_mailing_interruptions.py --build build-asan [--trials 20] [--numbers 200]
        [--parallel 5] [--seed 24] [--keep] [--only 3,7]

--only runs the given trials of the seed's plan again (to look into one); --keep keeps each trial's
folder with the data directories, the simulators' logs, the traffic logs and the server's log.

One JSON line per trial, then the totals; the exit status is 0 when every fault count is 0. Not a CI test:
a trial takes one to two minutes of real time (the modems' own waits), plus the first server's grace.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mailing_interruptions import EVENTS, accepted_counts, modem_answers_at, number, tally  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PG_SERVER = os.path.join(REPO, "scripts", "pg-test-server.sh")
# The program's restart grace is 45 s: a free slot says nothing about a copy just after the start.
GRACE_S = 50
KINDS = sorted(EVENTS) + ["pull", "restart"]
# The totals that must be 0.
FAULTS = ("twice", "lost", "processed_disagree", "phantom", "locked", "marks_left", "flag_cleared",
          "failed_continuations", "hung", "jammed", "not_russian")
COPY_LIMIT_S = 600


class Server:
    """A throw-away PostgreSQL server of one trial, in `folder`."""

    def __init__(self, folder):
        self.folder = folder
        self.address = None
        self.started = None
        self.error = None
        self.lock = threading.Lock()

    def start(self):
        out = subprocess.run([PG_SERVER, "start", self.folder], capture_output=True, text=True)
        if out.returncode != 0:
            self.error = out.stderr.strip() or "pg-test-server.sh start failed"
            return
        self.address = out.stdout.strip().splitlines()[-1]
        self.started = time.time()

    def restart(self):
        with self.lock:
            subprocess.run([PG_SERVER, "restart", self.folder], capture_output=True, text=True)
            self.started = time.time()

    def stop(self):
        if self.address is not None:
            subprocess.run([PG_SERVER, "stop", self.folder], capture_output=True, text=True)
            self.address = None

    def query(self, sql, tries=40):
        """The rows of `sql`, each a list of texts; tried again while the server restarts."""
        for _ in range(tries):
            out = subprocess.run(["psql", "-X", "-q", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-d",
                                  self.address, "-c", sql], capture_output=True, text=True)
            if out.returncode == 0:
                return [line.split("\t") for line in out.stdout.splitlines()]
            time.sleep(0.25)
        raise RuntimeError("psql failed: " + out.stderr.strip())

    def value(self, sql):
        return int(self.query(sql)[0][0])

    def age(self):
        return float(self.query("select extract(epoch from now() - pg_postmaster_start_time())")[0][0])


class ServerPool:
    """Starts the trials' servers ahead, in trial order, so that each is past its grace when its trial
    begins; at most `ahead` servers live at once."""

    def __init__(self, trials, ahead):
        self.trials = trials
        self.room = threading.Semaphore(ahead)
        self.ready = {t.index: threading.Event() for t in trials}
        self.cancelled = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        for t in self.trials:
            self.room.acquire()
            if self.cancelled:
                return
            t.server.start()
            self.ready[t.index].set()

    def take(self, trial):
        self.ready[trial.index].wait()
        return trial.server

    def give_back(self, trial):
        if trial.args.keep and os.path.exists(os.path.join(trial.server.folder, "server.log")):
            shutil.copy(os.path.join(trial.server.folder, "server.log"), trial.dir)
        trial.server.stop()
        self.room.release()

    def cancel(self):
        self.cancelled = True
        self.room.release()


class Copy:
    """One copy of the program on a machine, driving one or more modems."""

    def __init__(self, machine, modems, proc, joined):
        self.machine = machine
        self.modems = modems
        self.proc = proc
        self.joined = joined
        self.out = self.err = ""
        self.signal = None
        self.hung = False
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        try:
            self.out, self.err = self.proc.communicate(timeout=COPY_LIMIT_S)
        except subprocess.TimeoutExpired:
            self.hung = True
            self.proc.kill()
            self.out, self.err = self.proc.communicate()

    def running(self):
        return self.proc.poll() is None

    def wait(self):
        self.reader.join()
        return self.proc.returncode


class Machine:
    """A data directory with its settings and its two simulated modems."""

    def __init__(self, trial, name, first_modem, by_variable):
        self.trial = trial
        self.name = name
        self.dir = os.path.join(trial.dir, name)
        os.makedirs(self.dir)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir, HOME=self.dir)
        self.env.pop("SMSVEXLOR_DATABASE", None)
        self.env.pop("SMSVEXLOR_DATA_DIR", None)
        self.by_variable = by_variable
        self.modems = [first_modem, first_modem + 1]

    def cli(self, *args):
        database = []
        env = self.env
        if self.by_variable:
            env = dict(self.env, SMSVEXLOR_DATABASE=self.trial.server.address)
        else:
            database = ["--database", self.trial.server.address]
        return subprocess.Popen([self.trial.args.cli, "--data-dir", self.dir, *database, *args], env=env,
                                cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def declined_as_done(out):
    """A continuation that found nothing left to mail: the list was finished by the time it looked, or
    the mailing B joined ended before B's modems got a number (a number left behind shows as lost)."""
    return ("Список полностью обработан. Начать рассылку заново? -> Нет" in out or
            "Рассылка, к которой присоединялся модем, закончилась до начала отправки." in out)


class Trial:
    def __init__(self, args, index, rng):
        self.args = args
        self.index = index
        self.events = []  # (kind, delay from the mailing's start in s)
        span = 8 + 0.9 * args.numbers / 4
        first = rng.uniform(3, span * 0.9)
        self.events.append([rng.choice(KINDS), first])
        if rng.random() < 0.5:
            self.events.append([rng.choice(KINDS), first + rng.uniform(2, 20)])
        self.forms = {"A": rng.choice(["copies", "one"]), "B": rng.choice(["copies", "one"])}
        self.variable_on = rng.choice(["A", "B"])
        self.rng = random.Random(rng.random())
        # A short folder: the server's socket lives in it.
        self.dir = tempfile.mkdtemp(prefix="a24-", dir="/tmp")
        os.chmod(self.dir, 0o755)  # the server runs as "nobody" when the script runs as root
        self.server = Server(os.path.join(self.dir, "pg"))
        self.sims = [None] * 4
        self.modems = []
        self.logs = []
        self.notes = []

    def kinds(self):
        return [e[0] for e in self.events]

    # --- the modems ---

    def start_sim(self, k):
        machine = self.machines[k // 2]
        scenario = os.path.join(machine.dir, "scenario%d.json" % k)
        with open(scenario, "w") as f:
            json.dump({"imei": "3569380356438%02d" % k}, f)
        if os.path.lexists(self.modems[k]):
            os.remove(self.modems[k])
        self.sims[k] = subprocess.Popen([self.args.sim, "--link", self.modems[k], "--scenario", scenario,
                                         "--log", self.logs[k]], env=machine.env, cwd=machine.dir,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists(self.modems[k]):
                return
            time.sleep(0.01)
        raise RuntimeError("the simulator did not start")

    def stop_sim(self, k):
        if self.sims[k] is not None:
            self.sims[k].send_signal(signal.SIGKILL)
            self.sims[k].wait()
            self.sims[k] = None

    # --- the mailing ---

    def active(self):
        return self.server.value("select count(*) from List where Active<>0") > 0

    def wait_active(self, copy):
        for _ in range(3000):
            if not copy.running() or self.active():
                return
            time.sleep(0.02)

    def mail_args(self, modems, *extra):
        ports = [a for k in modems for a in ("--port", self.modems[k])]
        return ["mail", "--name", "demo", *ports, "--pause", "0", "--no-report", *extra]

    def start_copies(self):
        """The first copy opens the mailing; the others join it once the list is being mailed."""
        groups = []
        for m in self.machines:
            if self.forms[m.name] == "one":
                groups.append((m, m.modems))
            else:
                groups.extend((m, [k]) for k in m.modems)
        copies = []
        for i, (machine, modems) in enumerate(groups):
            extra = ["--join"] if i > 0 else []
            copies.append(Copy(machine, modems, machine.cli(*self.mail_args(modems, *extra)), i > 0))
            if i == 0:
                self.wait_active(copies[0])
        return copies

    def hit(self, kind, copies):
        """One event; gives what it hit, or None when nothing was left to hit."""
        if kind == "restart":
            self.server.restart()
            return "server"
        if kind == "pull":
            plugged = [k for k in range(4) if self.sims[k] is not None]
            if not plugged:
                return None
            k = self.rng.choice(plugged)
            self.stop_sim(k)
            return "modem%d" % k
        running = [c for c in copies if c.running()]
        if not running:
            return None
        c = self.rng.choice(running)
        c.signal = kind
        c.proc.send_signal(EVENTS[kind])
        return "copy%d" % copies.index(c)

    def jammed_modems(self, copies):
        """Modems that do not answer "AT" at once: freed by the next program's connection test only when
        their copy was killed outright."""
        at_prompt = jammed = 0
        killed = {k for c in copies if c.signal == "kill" for k in c.modems}
        for k in range(4):
            if self.sims[k] is None or modem_answers_at(self.modems[k]):
                continue
            at_prompt += 1
            test = self.machines[k // 2].cli("modem", "test", "--port", self.modems[k])
            try:
                test.communicate(timeout=15)
                jammed += test.returncode != 0 or k not in killed
            except subprocess.TimeoutExpired:
                test.kill()
                test.communicate()
                jammed += 1
        return at_prompt, jammed

    def start_elsewhere(self, copies):
        """After a restart: a copy started on machine B once the restart's grace is over, while the mailing
        goes on, must leave the list's flag alone (the copies mailing have taken their slots again)."""
        if "restart" not in self.kinds():
            return 0, None
        while time.time() < self.server.started + GRACE_S + 2 and any(c.running() for c in copies):
            time.sleep(0.2)
        if not any(c.running() for c in copies):
            return 0, None
        starter = self.machines[1].cli("list", "ls")
        out, err = starter.communicate()
        if starter.returncode != 0:
            self.notes.append("list ls after the restart: status %d: %s" % (starter.returncode, err.strip()))
        cleared = self.server.value("select count(*) from List where Active=0 and exists "
                                    "(select 1 from MailingRun)")
        return cleared, starter.returncode

    def continuation(self):
        """A continues through its modems; B joins once the list is being mailed."""
        a, b = self.machines
        first = Copy(a, a.modems, a.cli(*self.mail_args(a.modems, "--continue")), False)
        self.wait_active(first)
        second = Copy(b, b.modems, b.cli(*self.mail_args(b.modems, "--continue", "--join")), True)
        failed = 0
        statuses = []
        for c in (first, second):
            status = c.wait()
            statuses.append(status)
            if status != 0 and not declined_as_done(c.out):
                failed += 1
                self.notes.append("continuation on %s: status %d: %s %s" % (
                    c.machine.name, status, last_lines(c.out), last_lines(c.err)))
        return failed, statuses, [first, second]

    def run(self):
        began = time.time()
        try:
            self.pool.take(self)
            if self.server.error:
                return {"trial": self.index, "error": self.server.error}
            while self.server.age() < GRACE_S:
                time.sleep(1)
            return self.mail(began)
        except Exception as error:  # a fault of the trial itself, not of the program
            return {"trial": self.index, "error": repr(error), "notes": self.notes}
        finally:
            for k in range(4):
                self.stop_sim(k)
            self.pool.give_back(self)
            if not self.args.keep:
                shutil.rmtree(self.dir, ignore_errors=True)

    def mail(self, began):
        self.machines = [Machine(self, "A", 0, self.variable_on == "A"),
                         Machine(self, "B", 2, self.variable_on == "B")]
        for k in range(4):
            m = self.machines[k // 2]
            self.modems.append(os.path.join(m.dir, "modem%d" % (k % 2)))
            self.logs.append(os.path.join(m.dir, "sim%d.log" % (k % 2)))
            self.start_sim(k)
        a = self.machines[0]
        with open(os.path.join(a.dir, "list.txt"), "w") as f:
            for i in range(1, self.args.numbers + 1):
                f.write(number(i) + "\n")
        imp = a.cli("list", "import", os.path.join(a.dir, "list.txt"), "--name", "demo", "--text", "Hello")
        out, err = imp.communicate()
        if imp.returncode != 0:
            raise RuntimeError("import failed: " + err.strip())
        mailing_began = time.time()

        started = time.time()
        copies = self.start_copies()
        hits = []
        for e in self.events:
            time.sleep(max(0.0, e[1] - (time.time() - started)))
            hits.append(self.hit(e[0], copies))
        flag_cleared, starter = self.start_elsewhere(copies)
        statuses = [c.wait() for c in copies]
        at_prompt, jammed = self.jammed_modems(copies)
        runs_between = self.server.value("select count(*) from MailingRun")
        restarted_ago = time.time() - self.server.started if "restart" in self.kinds() else None
        for k in range(4):
            if self.sims[k] is None:
                self.start_sim(k)

        failed, continue_statuses, continuation = self.continuation()
        accepted = accepted_counts(self.logs)
        records = {}
        for n, processed, ok, unknown in self.server.query(
                "select l.Number, l.Processed, "
                "coalesce(sum(case when g.SendResultOK<>0 then 1 else 0 end), 0), "
                "coalesce(sum(case when g.MR=257 then 1 else 0 end), 0) "
                "from NumberList l left join NumberLog g on g.Number=l.Number group by l.ID, l.Number, l.Processed"):
            records[n] = (int(ok), int(unknown), int(processed) != 0)
        result = {"trial": self.index, "events": self.kinds(), "delays_s": [round(e[1], 1) for e in self.events],
                  "hit": hits, "forms": self.forms, "variable_on": self.variable_on}
        result.update(tally(self.args.numbers, accepted, records))
        result["phantom"] = sum(1 for n, (ok, _, _) in records.items() if ok > 0 and accepted.get(n, 0) == 0)
        result["sent"] = sum(1 for n in records if accepted.get(n, 0) > 0)
        result["locked"] = (self.server.value("select count(*) from List where Active<>0") +
                            self.server.value("select count(*) from MailingRun"))
        result["marks_left"] = self.server.value("select count(*) from NumberList where SendingMark is not null")
        result["runs_left_before_continue"] = runs_between
        if restarted_ago is not None:
            result["continue_s_after_restart"] = round(restarted_ago, 1)
        result["flag_cleared"] = flag_cleared
        result["started_elsewhere"] = starter is not None
        result["copies_status"] = statuses
        result["continue_status"] = continue_statuses
        result["failed_continuations"] = failed
        result["hung"] = sum(c.hung for c in copies + continuation)
        result["left_at_prompt"] = at_prompt
        result["jammed"] = jammed
        messages = sorted({line for c in copies + continuation for line in c.err.splitlines() if line.strip()})
        result["messages"] = messages
        result["not_russian"] = sum(1 for line in messages if not re.search("[А-Яа-яЁё]", line))
        if self.notes:
            result["notes"] = self.notes
        result["mailing_s"] = round(time.time() - mailing_began, 1)
        result["trial_s"] = round(time.time() - began, 1)
        return result


def last_lines(text, count=2):
    lines = [line for line in text.splitlines() if line.strip()]
    return " | ".join(lines[-count:])


def plan(args):
    rng = random.Random(args.seed)
    trials = [Trial(args, i + 1, rng) for i in range(args.trials)]
    # Several restarts in every run: one trial in five at least, on trials that drew none.
    wanted = (args.trials + 4) // 5
    without = [t for t in trials if "restart" not in t.kinds()]
    rng.shuffle(without)
    while sum("restart" in t.kinds() for t in trials) < wanted and without:
        t = without.pop()
        t.events[rng.randrange(len(t.events))][0] = "restart"
    # Half the first restarts come early, so that the mailing outlasts the restart's grace and a copy can
    # be started elsewhere while it goes on.
    for t in trials:
        if t.events[0][0] == "restart" and rng.random() < 0.5:
            t.events[0][1] = rng.uniform(3, 10)
            if len(t.events) > 1:
                t.events[1][1] = t.events[0][1] + rng.uniform(2, 20)
    return trials


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-asan")
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--numbers", type=int, default=200)
    parser.add_argument("--parallel", type=int, default=5)
    parser.add_argument("--seed", type=int, default=24)
    parser.add_argument("--keep", action="store_true",
                        help="keep each trial's folder, with the server's log (the server is stopped)")
    parser.add_argument("--only", default="", help="run only these trials of the plan, as 3,7")
    args = parser.parse_args()
    args.cli = os.path.abspath(os.path.join(args.build, "src/cli/smsvexlor-cli"))
    args.sim = os.path.abspath(os.path.join(args.build, "tools/modem-sim/smsvexlor-modem-sim"))
    trials = plan(args)
    if args.only:
        chosen = {int(i) for i in args.only.split(",")}
        for t in trials:
            if t.index not in chosen:
                shutil.rmtree(t.dir, ignore_errors=True)
        trials = [t for t in trials if t.index in chosen]
    pool = ServerPool(trials, 2 * args.parallel)
    for t in trials:
        t.pool = pool
    try:
        with ThreadPoolExecutor(max_workers=args.parallel) as workers:
            results = list(workers.map(lambda t: t.run(), trials))
    finally:
        pool.cancel()
        pool.thread.join(60)
        for t in trials:  # after an interruption of the script itself
            t.server.stop()
            if not args.keep:
                shutil.rmtree(t.dir, ignore_errors=True)
    for r in results:
        print(json.dumps(r, ensure_ascii=False))
    done = [r for r in results if "error" not in r]
    total = {k: sum(r[k] for r in done) for k in FAULTS + ("in_doubt", "left_at_prompt", "sent")}
    kinds = [k for r in done for k in r["events"]]
    print("trials %d (failed to run %d), numbers %d; events %s; trials with two events %d" % (
        len(done), len(results) - len(done), args.numbers,
        ", ".join("%s %d" % (k, kinds.count(k)) for k in KINDS), sum(len(r["events"]) > 1 for r in done)))
    print("forms: one copy per machine %d, two copies per machine %d" % (
        sum(f == "one" for r in done for f in r["forms"].values()),
        sum(f == "copies" for r in done for f in r["forms"].values())))
    print("accepted twice %d, neither sent nor reported %d, in doubt %d, processed flag disagreeing %d, "
          "phantom records %d, lists locked or runs left %d, marks left %d, failed continuations %d, "
          "list flags cleared under a mailing by a copy started after a restart %d (of %d started), "
          "copies that did not end %d, jammed modems %d, lines not in Russian %d; left at the prompt by "
          "SIGKILL and freed by the next program %d" % (
              total["twice"], total["lost"], total["in_doubt"], total["processed_disagree"], total["phantom"],
              total["locked"], total["marks_left"], total["failed_continuations"], total["flag_cleared"],
              sum(r["started_elsewhere"] for r in done), total["hung"],
              total["jammed"], total["not_russian"], total["left_at_prompt"] - total["jammed"]))
    times = [r["trial_s"] for r in done]
    if times:
        print("a trial took %.0f-%.0f s (mailing and continuation %.0f s on average)" % (
            min(times), max(times), sum(r["mailing_s"] for r in done) / len(done)))
    messages = sorted({m for r in done for m in r["messages"]})
    if messages:
        print("messages on standard error:")
        for m in messages:
            print("  " + m)
    ok = len(done) == len(results) and all(total[k] == 0 for k in FAULTS)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
