#!/usr/bin/env python3
"""Measures the list census's full-size saves against the server, one process per case.

The saves are written first by the census test in its measuring mode:

    mkdir -p /tmp/census
    VELMORA_LIST_CENSUS_DIR=/tmp/census \\
        build/native/app/velmora_list_census_tests --gtest_filter=ListCensusFiles.*

(VELMORA_LIST_CENSUS_SHARDS and VELMORA_LIST_CENSUS_SHARD split the writing between several
processes; VELMORA_LIST_CENSUS_ONLY keeps the cases whose name holds its text.) Then:

    tools/list_census_measure.py /tmp/census [--jobs 3] [--timeout 120] [--memory-gb 4]

For each case a server is started on a save folder holding only that case's save, under an
address-space limit and a time limit, and driven through the calls below over its standard
input; the CPU time of each call is read from /proc as the server's user and system time before
and after it (10 ms steps), the reply size is the length of its line, and the peak resident size
is the server's VmHWM at the end. The floors of the load (inflating the file once, and compressing
its archive blocks again at level 1) come from velmora_list_census_floors in the same run.

Prints one row per case, tab-separated, and a last column naming what exceeds the figures:
a load over max(1 s, 3 x inflate + archive + 0.3 s), any other call over 1 s, a reply over
4 MB (a snapshot over 8 MB), a peak over 2 GB, a server that exits, or a refused load after
which the colony status changed.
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

from mcp_pipe import McpPipe

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
MB = 1_000_000


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


def peak_rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


class Server(McpPipe):
    def __init__(self, binary, save_dir, memory_bytes, deadline):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))

        super().__init__(subprocess.Popen(
            [binary, "--save-dir", save_dir],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            preexec_fn=limit,
        ))
        self.deadline = deadline

    def request(self, method, params=None, notify=False):
        self.send(method, params, notify)
        return None if notify else self.read_line(self.deadline)

    def call(self, tool, arguments):
        """(cpu seconds, reply bytes, payload or None, is_error)."""
        before = cpu_seconds(self.proc.pid)
        line = self.request("tools/call", {"name": tool, "arguments": arguments})
        spent = cpu_seconds(self.proc.pid) - before
        reply = json.loads(line)
        result = reply.get("result", {})
        payload = None
        text = (result.get("content") or [{}])[0].get("text", "")
        try:
            payload = json.loads(text)
        except ValueError:
            pass
        return spent, len(line), payload, bool(result.get("isError"))

    def close(self):
        peak = 0
        if self.alive():
            try:
                peak = peak_rss_bytes(self.proc.pid)
            except OSError:
                pass
            self.proc.kill()
        self.proc.wait()
        return peak


def floors(binary, path, archive, memory_bytes, timeout):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))

    args = [binary] + (["--archive"] if archive else []) + [path]
    try:
        out = subprocess.run(args, capture_output=True, timeout=timeout, preexec_fn=limit, text=True)
        fields = out.stdout.strip().split("\t")
        return float(fields[1]), float(fields[2])
    except (subprocess.TimeoutExpired, IndexError, ValueError):
        return None, None


MAP_WIDTH = 554


def first_tile(value):
    """The first (x, y) pair of whole numbers in a reply, depth first."""
    if isinstance(value, dict):
        x, y = value.get("x"), value.get("y")
        if isinstance(x, (int, float)) and isinstance(y, (int, float)):
            return int(x), int(y)
        children = value.values()
    elif isinstance(value, list):
        children = value
    else:
        return None
    for child in children:
        found = first_tile(child)
        if found:
            return found
    return None


def terminal_title(payload):
    return ((payload or {}).get("terminal") or {}).get("title", "")


def measure(case, args):
    row = dict(case)
    work = tempfile.mkdtemp(prefix="velmora-census-")
    try:
        shutil.copy(os.path.join(args.dir, case["file"] + ".velmora-save"),
                    os.path.join(work, "census.velmora-save"))
        memory = int(args.memory_gb * (1 << 30))
        inflate, archive = floors(args.floors, os.path.join(work, "census.velmora-save"),
                                  case["archived"], memory, args.timeout)
        row["inflate_s"], row["archive_s"] = inflate, archive
        server = Server(args.server, work, memory, time.monotonic() + args.timeout)
        calls = []
        over = []
        try:
            server.request("initialize", {"protocolVersion": "2025-06-18"})
            server.request("notifications/initialized", notify=True)
            _, _, before, _ = server.call("colony_status", {})
            spent, size, loaded, _ = server.call("load", {"name": "census"})
            row["load_s"], row["load_reply"] = spent, size
            title = terminal_title(loaded)
            reason = ((loaded or {}).get("terminal") or {}).get("body", "") or title
            row["verdict"] = ("loaded" if title == "Save loaded" else
                              "refused: " + " ".join(reason.split())[:160])
            load_floor = max(1.0, 3 * (inflate or 0) + (archive or 0) + 0.3)
            row["load_floor_s"] = load_floor
            if spent > load_floor:
                over.append(f"load {spent:.2f}s > {load_floor:.2f}s")
            if title != "Save loaded":
                _, _, after, _ = server.call("colony_status", {})
                if after != before:
                    over.append("refused load changed the status")
            else:
                script = [
                    ("step", {"ticks": 1}),
                    ("colony_status", {}),
                    ("snapshot", {"max_ants": 512}),
                ]
                for tool, arguments in script:
                    calls.append((tool,) + server.call(tool, arguments))
                # The tile of the first thing the snapshot places: an ant's, in a world that has any.
                x, y = first_tile(calls[2][3]) or (MAP_WIDTH // 2, 40)
                calls.append(("inspect_tile",) + server.call("inspect_tile", {"x": x, "y": y}))
                commands = ["query items | count"]
                _, _, colonies, _ = server.call("colonies", {})
                for colony in (colonies or {}).get("colonies", []):
                    cid = colony.get("id", colony.get("colonyId"))
                    if cid is not None:
                        commands.append(f"colony switch {cid}")
                commands += ["why colony 1", "explain 1"]
                for command in commands:
                    calls.append((command,) + server.call(
                        "run_command", {"command": command, "ticks": 0}))
                calls.append(("save",) + server.call("save", {"name": "census-again"}))
                spent, size, again, err = server.call("load", {"name": "census-again"})
                calls.append(("reload", spent, size, again, err))
                if terminal_title(again) != "Save loaded":
                    over.append("reload: " + terminal_title(again))
                for name, spent, size, payload, err in calls:
                    limit = load_floor if name == "reload" else 1.0
                    if spent > limit:
                        over.append(f"{name} {spent:.2f}s")
                    if size > (8 if name == "snapshot" else 4) * MB:
                        over.append(f"{name} reply {size / MB:.1f}MB")
        except TimeoutError:
            over.append(f"timed out after {args.timeout}s")
        except (EOFError, BrokenPipeError, ValueError):
            over.append("server exited" + (f" ({server.proc.poll()})" if not server.alive() else ""))
        row.setdefault("verdict", "none")
        peak = server.close()
        row["peak_mb"] = peak / MB
        if peak > 2000 * MB:
            over.append(f"peak {peak / MB:.0f}MB")
        row["calls"] = " ".join(f"{name}={spent:.2f}s/{size}B" for name, spent, size, _, _ in calls)
        row["over"] = "; ".join(over)
        return row
    finally:
        shutil.rmtree(work, ignore_errors=True)


def read_cases(folder, only):
    cases = []
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("census-") and name.endswith(".tsv")):
            continue
        with open(os.path.join(folder, name)) as f:
            for line in f:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 6 or fields[2] == "0":
                    if len(fields) > 1:
                        print(f"{fields[1]}\tnot written: {fields[-1]}", file=sys.stderr)
                    continue
                if only and only not in fields[1]:
                    continue
                cases.append({
                    "file": fields[0], "case": fields[1], "count": int(fields[2]),
                    "file_bytes": int(fields[3]), "body_bytes": int(fields[4]),
                    "archived": fields[5] == "1",
                    "tile": fields[6] if len(fields) > 6 else "",
                })
    cases.sort(key=lambda c: int(c["file"].split("-")[1]))
    return cases


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    parser.add_argument("--server", default=os.path.join(root, "build/native/mcp/velmora-mcp"))
    parser.add_argument("--floors",
                        default=os.path.join(root, "build/bench/velmora_list_census_floors"))
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--memory-gb", type=float, default=4)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    cases = read_cases(args.dir, args.only)
    columns = ["case", "count", "file_bytes", "body_bytes", "tile", "verdict", "load_s",
               "load_floor_s", "inflate_s", "archive_s", "peak_mb", "over", "calls"]
    print("\t".join(columns), flush=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for row in pool.map(lambda c: measure(c, args), cases):
            print("\t".join(
                f"{row.get(c):.2f}" if isinstance(row.get(c), float) else str(row.get(c, ""))
                for c in columns), flush=True)


if __name__ == "__main__":
    main()
