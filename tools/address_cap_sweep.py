#!/usr/bin/env python3
"""Sweeps a cap on the server's address space across one call, one fresh server per cap.

Each scenario brings a fresh server to its starting world with no cap, reads colony_status and
the server's VmSize, caps its soft RLIMIT_AS at VmSize + the offset, sends the one call, reads
its reply, lifts the cap and reads colony_status again:

    step  on the crafted world of 450,000 alates (step {"ticks": 10})
    load  of the crafted save of a million placed upgrades, over the default world
    save  of the crafted world of 5.5 million placed upgrades, about the most a load takes, to a
          new name

(the shapes are flags: a load of the largest world needs about 1.2 GiB beyond the default world,
so every cap up to 350 MiB stops it as it decodes, before it builds anything).

The saves are written first by velmora_write_crafted_saves, and both binaries are copied to a
folder of this run's own, so that a rebuild does not change them midway:

    tools/address_cap_sweep.py [--from 4] [--to 350] [--every 2] [--every-for step=4] \\
        [--jobs 2] [--only step,load] [--server PATH] [--writer PATH] [--work DIR]

An uncapped reference run of each scenario gives the world the call leaves. Under every cap an
outcome is one of:

    a:done         a success reply, and the world is the reference run's after the call (a saved
                   file is written, and loading it in a fresh server gives the world it was
                   saved from)
    b:refused      a failure reply (a JSON-RPC error, isError, or the terminal's refusal), and the
                   world is as before the call
    b:incomplete   (step only) a failure reply, and colony_status refuses the world as incomplete
    c:save-kept    (save only) a failure reply, no file written, and colony_status as before

Anything else is a violation, and so is a server that ends or does not answer. A reply that says
the call was carried out but its reply could not be built counts as a success. Prints one row per
(scenario, offset), then the counts per class and every violation. Offsets are in MiB.
"""

import argparse
import concurrent.futures
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

from mcp_pipe import McpPipe, ServerGone

MIB = 1 << 20

CARRIED_OUT = ("the call was carried out, but its reply could not be built (out of memory); "
               "read the world with colony_status")
INCOMPLETE = "the world was left incomplete"
OUT_NAME = "capsweep-out"


class Server(McpPipe):
    def __init__(self, binary, save_dir, stderr_path):
        self.stderr = open(stderr_path, "wb")
        super().__init__(subprocess.Popen(
            [binary, "--save-dir", save_dir],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self.stderr,
        ))

    def request(self, method, params=None, notify=False, timeout=120):
        self.send(method, params, notify)
        return None if notify else self.read_line(time.monotonic() + timeout)

    def handshake(self, timeout):
        self.request("initialize", {"protocolVersion": "2025-06-18"}, timeout=timeout)
        self.request("notifications/initialized", notify=True)

    def call(self, tool, arguments, timeout):
        """The reply of one tool call, as read by read_reply."""
        line = self.request("tools/call", {"name": tool, "arguments": arguments}, timeout=timeout)
        return read_reply(line)

    def vm_size(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) * 1024
        raise ServerGone

    def vm_peak(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmPeak:"):
                    return int(line.split()[1]) * 1024
        return 0

    def close(self, grace=0.0):
        """The exit status if the server ended by itself within `grace` seconds, else None; the
        server is ended."""
        try:
            status = self.proc.wait(timeout=grace) if grace > 0 else self.proc.poll()
        except subprocess.TimeoutExpired:
            status = None
        if status is None:
            self.proc.kill()
        self.proc.wait()
        self.stderr.close()
        return status


def read_reply(line):
    """(kind, text, payload): kind is rpc-error, is-error, carried-out or ok."""
    reply = json.loads(line)
    if "error" in reply:
        error = reply["error"]
        return "rpc-error", f"{error.get('code')} {error.get('message')}", None
    result = reply.get("result") or {}
    text = (result.get("content") or [{}])[0].get("text", "")
    if text == CARRIED_OUT:
        return "carried-out", text, None
    if result.get("isError"):
        return "is-error", text, None
    try:
        payload = json.loads(text)
    except ValueError:
        payload = None
    return "ok", text, payload


def terminal_title(payload):
    return ((payload or {}).get("terminal") or {}).get("title", "")


def short(text, width=140):
    return " ".join(str(text).split())[:width]


def read_status(server, timeout):
    """("state", (stateHash, tick)), ("incomplete", text) or ("error", text)."""
    kind, text, payload = server.call("colony_status", {}, timeout)
    if kind == "ok" and isinstance(payload, dict) and "stateHash" in payload:
        return "state", (payload["stateHash"], payload.get("tick"))
    if text.startswith(INCOMPLETE):
        return "incomplete", text
    return "error", f"{kind}: {short(text)}"


# ---- scenarios ----


class Scenario:
    def __init__(self, name, start_save, tool, arguments, success_title=None):
        self.name = name
        self.start_save = start_save  # the save loaded before the call, or None: the default world
        self.tool = tool
        self.arguments = arguments
        self.success_title = success_title  # the terminal's title of a success, for save and load

    def saves(self):
        names = {self.start_save, self.arguments.get("name")} - {None, OUT_NAME}
        return sorted(names)

    def succeeded(self, kind, payload):
        if kind == "carried-out":
            return True
        if kind != "ok":
            return False
        return self.success_title is None or terminal_title(payload) == self.success_title


def scenarios(args):
    return {
        "step": Scenario("step", args.alate_shape, "step", {"ticks": 10}),
        "load": Scenario("load", None, "load", {"name": args.load_shape}, "Save loaded"),
        "save": Scenario("save", args.save_shape, "save", {"name": OUT_NAME}, "Save stored"),
    }


def reply_label(kind, text, payload):
    if kind == "ok" and terminal_title(payload):
        terminal = payload["terminal"]
        return f"{terminal_title(payload)}: {short(terminal.get('body', ''), 100)}"
    return f"{kind}: {short(text, 100)}"


def run_case(scenario, offset, args, reference):
    """One fresh server brought to the start, the call under the cap (None: no cap)."""
    row = {"scenario": scenario.name, "offset": offset, "ms": 0, "class": "", "detail": ""}
    work = tempfile.mkdtemp(prefix=f"capsweep-{scenario.name}-", dir=args.scratch)
    saves = os.path.join(work, "saves")
    os.mkdir(saves)
    for name in scenario.saves():
        shutil.copy(os.path.join(args.saves, name + ".velmora-save"), saves)
    server = Server(args.server_copy, saves, os.path.join(work, "stderr"))
    problem = None
    gone = False
    try:
        server.handshake(args.timeout)
        if scenario.start_save:
            kind, text, payload = server.call("load", {"name": scenario.start_save}, args.timeout)
            if terminal_title(payload) != "Save loaded":
                raise RuntimeError(f"the start save did not load: {reply_label(kind, text, payload)}")
        before = read_status(server, args.timeout)
        if before[0] != "state":
            raise RuntimeError(f"colony_status before the call: {before[1]}")
        row["before"] = before[1]
        pid = server.proc.pid
        size = server.vm_size()
        row["vm_mib"] = size / MIB
        old = resource.prlimit(pid, resource.RLIMIT_AS)
        if offset is not None:
            resource.prlimit(pid, resource.RLIMIT_AS, (size + offset * MIB, old[1]))
        started = time.monotonic()
        try:
            kind, text, payload = server.call(scenario.tool, scenario.arguments, args.timeout)
        finally:
            row["ms"] = int((time.monotonic() - started) * 1000)
            if server.alive():
                try:
                    resource.prlimit(pid, resource.RLIMIT_AS, old)
                except (ProcessLookupError, OSError):
                    pass
        row["reply"] = reply_label(kind, text, payload)
        if offset is None:
            row["call_peak_mib"] = (server.vm_peak() - size) / MIB
        if not server.alive():
            raise ServerGone
        after = read_status(server, args.timeout)
        row["after"] = after[1] if after[0] == "state" else None
        success = scenario.succeeded(kind, payload)
        row["success"] = success
        written = os.path.exists(os.path.join(saves, OUT_NAME + ".velmora-save"))
        if offset is None:
            # The reference: the call must succeed, and its after-state is what success means.
            if not success or after[0] != "state":
                raise RuntimeError(f"the uncapped call failed: {row['reply']}; after: {after[1]}")
            row["class"] = "reference"
        elif success:
            if after[0] != "state":
                problem = f"success ({row['reply']}) but colony_status: {short(after[1])}"
            elif after[1] != reference["after"]:
                problem = (f"success ({row['reply']}) but the world is {after[1]}, "
                           f"not the reference's {reference['after']}"
                           + (" (as before)" if after[1] == before[1] else ""))
            elif scenario.name == "save" and not written:
                problem = f"success ({row['reply']}) but no file was written"
            else:
                row["class"] = "a:done"
        else:
            if after[0] == "state" and after[1] == before[1]:
                if scenario.name == "save" and written:
                    problem = f"failure ({row['reply']}) but the file was written"
                else:
                    row["class"] = "c:save-kept" if scenario.name == "save" else "b:refused"
            elif after[0] == "incomplete" and scenario.name == "step":
                row["class"] = "b:incomplete"
            elif after[0] == "state" and after[1] == reference["after"]:
                problem = f"failure ({row['reply']}) but the change took effect: {after[1]}"
            else:
                problem = f"failure ({row['reply']}) and colony_status: {short(after[1])}"
        row["verify"] = scenario.name == "save" and written and success and args.verify_saves
    except TimeoutError:
        problem = f"no reply within {args.timeout:.0f}s"
    except ServerGone:
        problem = "server ended"
        gone = True
    except ValueError as e:
        problem = f"unreadable reply: {e}"
    except RuntimeError as e:
        problem = f"setup: {e}"
    # A server whose output closed is given a moment to end, so that its status is known.
    status = server.close(grace=10 if gone else 0)
    if status is not None:
        signal = f"signal {-status}" if status < 0 else f"exit {status}"
        with open(os.path.join(work, "stderr"), "rb") as f:
            tail = f.read().decode(errors="replace").strip().splitlines()[-2:]
        problem = f"server ended ({signal}): {short(' | '.join(tail), 200)}" + (
            f"; {problem}" if problem and not problem.startswith("server ended") else "")
    if not problem and row.get("verify"):
        problem = verify_save(saves, work, row["before"], args)
    if problem:
        row["class"] = "violation"
        row["detail"] = problem
    elif offset is not None:
        row["detail"] = row.get("reply", "")
    shutil.rmtree(work, ignore_errors=True)
    return row


def verify_save(saves, work, before, args):
    """Why the file a save wrote does not load, in a fresh server, as the world it was saved
    from (loading it beside that large world would pass the load's budget); None when it does."""
    server = Server(args.server_copy, saves, os.path.join(work, "stderr-verify"))
    try:
        server.handshake(args.timeout)
        kind, text, payload = server.call("load", {"name": OUT_NAME}, args.timeout)
        if terminal_title(payload) != "Save loaded":
            return f"the saved file does not load: {reply_label(kind, text, payload)}"
        again = read_status(server, args.timeout)
        if again != ("state", before):
            return f"the saved file loads as {again[1]}, not {before}"
        return None
    except (TimeoutError, ServerGone, ValueError) as e:
        return f"the saved file's check failed: {type(e).__name__}"
    finally:
        server.close()


# ---- the run ----


def prepare(args):
    """Copies the binaries and writes the crafted saves into the run's own folder."""
    os.makedirs(args.work, exist_ok=True)
    binaries = os.path.join(args.work, "bin")
    os.makedirs(binaries, exist_ok=True)
    args.server_copy = os.path.join(binaries, "velmora-mcp")
    writer_copy = os.path.join(binaries, "velmora_write_crafted_saves")
    shutil.copy2(args.server, args.server_copy)
    shutil.copy2(args.writer, writer_copy)
    info = subprocess.run([args.server_copy, "--build-info"], capture_output=True, text=True)
    print("# server: " + " ".join(info.stdout.split()), flush=True)
    print(f"# copied from {args.server}, modified "
          + time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(os.path.getmtime(args.server))),
          flush=True)
    args.saves = os.path.join(args.work, "saves")
    os.makedirs(args.saves, exist_ok=True)
    shapes = sorted({args.alate_shape, args.load_shape, args.save_shape})
    written = subprocess.run([writer_copy, args.saves] + shapes, capture_output=True, text=True)
    for line in written.stdout.splitlines():
        print("# " + " ".join(line.split()), flush=True)
    missing = [s for s in shapes
               if not os.path.exists(os.path.join(args.saves, s + ".velmora-save"))]
    if missing:
        sys.exit(f"not written: {missing}: {written.stderr.strip()}")
    args.scratch = os.path.join(args.work, "runs")
    os.makedirs(args.scratch, exist_ok=True)


def print_row(row):
    print("\t".join([row["scenario"], str(row["offset"]), row["class"], str(row["ms"]),
                     row["detail"]]), flush=True)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", default=os.path.join(root, "build/native/mcp/velmora-mcp"))
    parser.add_argument("--writer",
                        default=os.path.join(root, "build/bench/velmora_write_crafted_saves"))
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "capsweep"),
                        help="the run's folder: binary copies, saves, servers' save folders")
    parser.add_argument("--from", dest="first", type=int, default=4, help="first offset, MiB")
    parser.add_argument("--to", dest="last", type=int, default=350, help="last offset, MiB")
    parser.add_argument("--every", type=int, default=2, help="MiB between offsets")
    parser.add_argument("--every-for", action="append", default=[], metavar="SCENARIO=MIB",
                        help="MiB between offsets for one scenario (repeatable)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=120, help="seconds a reply may take")
    parser.add_argument("--only", default="step,load,save", help="scenarios, comma-separated")
    parser.add_argument("--alate-shape", default="world-alates-own-ids")
    parser.add_argument("--load-shape", default="world-upgrade-million")
    parser.add_argument("--save-shape", default="world-upgrades-most")
    parser.add_argument("--no-verify-saves", dest="verify_saves", action="store_false",
                        help="do not load the file a save wrote in a fresh server")
    args = parser.parse_args()
    prepare(args)
    table = scenarios(args)
    chosen = [table[name] for name in args.only.split(",") if name]
    every = {s.name: args.every for s in chosen}
    for item in args.every_for:
        name, _, mib = item.partition("=")
        every[name] = int(mib)
    started = time.monotonic()

    references = {}
    for scenario in chosen:
        ref = run_case(scenario, None, args, None)
        if ref["class"] == "violation":
            sys.exit(f"{scenario.name}: the reference run failed: {ref['detail']}")
        references[scenario.name] = ref
        print(f"# reference {scenario.name}: {ref['ms']} ms, VmSize {ref['vm_mib']:.0f} MiB, "
              f"VmPeak beyond it {ref['call_peak_mib']:.0f} MiB, before {ref['before']}, "
              f"after {ref['after']}; {ref['reply']}", flush=True)

    print("scenario\toffset_mib\tclass\tms\tdetail", flush=True)
    cases = [(s, o) for s in chosen for o in range(args.first, args.last + 1, every[s.name])]
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for row in pool.map(lambda c: run_case(c[0], c[1], args, references[c[0].name]), cases):
            print_row(row)
            rows.append(row)

    print(f"# {len(rows)} cases in {time.monotonic() - started:.0f} s, offsets {args.first} to "
          f"{args.last} MiB every " + ", ".join(f"{every[s.name]} ({s.name})" for s in chosen)
          + f", {args.jobs} jobs")
    for scenario in chosen:
        counts = {}
        for row in rows:
            if row["scenario"] == scenario.name:
                counts[row["class"]] = counts.get(row["class"], 0) + 1
        print(f"# {scenario.name}: " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    violations = [row for row in rows if row["class"] == "violation"]
    print(f"# violations: {len(violations)}")
    for row in violations:
        print(f"#   {row['scenario']} +{row['offset']} MiB: {row['detail']}")
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
