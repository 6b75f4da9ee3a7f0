#!/usr/bin/env python3
"""Whole-process timing of the VM rows: each workload as its own process on each side, net of an empty
program on the same side, as medians of interleaved rounds.

  vm_bench --write-scripts=FOLDER                    (the scripts and FOLDER/rows.txt)
  bench/whole_process.py --bin BUILD/bin --scripts FOLDER [--rounds 9] [--cpu 3] [--luajit ROW,...]
                         [--rows ROW,...] [--library FOLDER]

Each round runs every command once through hyperfine (one run each, in turn, so load hits all alike):
orvitex_peak and lua_peak (which check each result), luajit -joff through a small runner for the rows
named by --luajit, and the three empty programs. A row's time on a side is the median of its rounds
less the median of that side's empty program. --library puts another OrvitexLIB first on the library
path (a build of another revision). --cpu pins every process to one core.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

EMPTY_ORV = "Function Export Main(arg As String) As Integer\nReturn 0\nEndFunction\n"
EMPTY_LUA = "function Main(arg) return 0 end\n"
# Runs SCRIPT's Main(ARGUMENT) under LuaJIT and checks it returns EXPECTED (lua_peak's contract).
RUNNER_LUA = """local script, argument, expected = ...
noop = function() end
dofile(script)
local got = Main(argument)
if tostring(got) ~= expected and string.format("%d", got) ~= expected then
  error("result " .. tostring(got) .. ", expected " .. expected)
end
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder with orvitex_peak and lua_peak")
    parser.add_argument("--scripts", required=True, help="folder vm_bench --write-scripts wrote")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--cpu", help="core to pin every process to")
    parser.add_argument("--rows", help="rows to run, comma-separated (default: all)")
    parser.add_argument("--luajit", default="", help="rows to run under luajit -joff as well")
    parser.add_argument("--library", help="folder of another OrvitexLIB to load instead")
    args = parser.parse_args()

    rows = []
    with open(os.path.join(args.scripts, "rows.txt"), encoding="utf-8") as f:
        for line in f:
            name, argument, expected = line.rstrip("\n").split("\t")
            rows.append((name, argument, expected))
    if args.rows:
        wanted = set(args.rows.split(","))
        rows = [r for r in rows if r[0] in wanted]
    jit = set(filter(None, args.luajit.split(",")))

    work = tempfile.mkdtemp(prefix="whole_process_")
    for name, text in (("empty.orv", EMPTY_ORV), ("empty.lua", EMPTY_LUA), ("runner.lua", RUNNER_LUA)):
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text)

    pin = ["taskset", "-c", args.cpu] if args.cpu else []
    env = dict(os.environ)
    if args.library:
        env["LD_LIBRARY_PATH"] = args.library + os.pathsep + env.get("LD_LIBRARY_PATH", "")
    orvitex = os.path.join(args.bin, "orvitex_peak")
    lua = os.path.join(args.bin, "lua_peak")
    runner = os.path.join(work, "runner.lua")

    def command(side, script, argument, expected):
        if side == "orvitex":
            parts = pin + [orvitex, script, argument, expected]
        elif side == "lua":
            parts = pin + [lua, script, argument, expected]
        else:
            parts = pin + ["luajit", "-joff", runner, script, argument, expected]
        return " ".join("'" + p.replace("'", "'\\''") + "'" for p in parts)

    # (label, side, command) in the order each round runs them.
    commands = [("empty", "orvitex", command("orvitex", os.path.join(work, "empty.orv"), "x", "0")),
                ("empty", "lua", command("lua", os.path.join(work, "empty.lua"), "x", "0"))]
    if jit:
        commands.append(("empty", "luajit", command("luajit", os.path.join(work, "empty.lua"), "x", "0")))
    for name, argument, expected in rows:
        for side in ("orvitex", "lua") + (("luajit",) if name in jit else ()):
            script = os.path.join(args.scripts, name + (".orv" if side == "orvitex" else ".lua"))
            commands.append((name, side, command(side, script, argument, expected)))

    times = {(label, side): [] for label, side, _ in commands}
    out = os.path.join(work, "round.json")
    for round_ in range(args.rounds):
        run = ["hyperfine", "-N", "--runs", "1", "--style", "none", "--export-json", out]
        subprocess.run(run + [c for _, _, c in commands], env=env, check=True, stdout=subprocess.DEVNULL)
        with open(out, encoding="utf-8") as f:
            results = json.load(f)["results"]
        for (label, side, _), result in zip(commands, results):
            if result.get("exit_codes", [0])[0] != 0:
                sys.exit(f"{label} on {side} failed")
            times[(label, side)].extend(result["times"])

    def net(label, side):
        return statistics.median(times[(label, side)]) - statistics.median(times[("empty", side)])

    print(f"{'row':18} {'orvitex ms':>11} {'lua ms':>9} {'x_lua':>7}" + (f" {'luajit ms':>10} {'x_luajit':>9}" if jit else ""))
    for side in ("orvitex", "lua") + (("luajit",) if jit else ()):
        print(f"{'(empty ' + side + ')':18} {statistics.median(times[('empty', side)]) * 1e3:11.1f}")
    for name, _, _ in rows:
        o, l = net(name, "orvitex"), net(name, "lua")
        line = f"{name:18} {o * 1e3:11.1f} {l * 1e3:9.1f} {o / l:7.2f}"
        if name in jit:
            j = net(name, "luajit")
            line += f" {j * 1e3:10.1f} {o / j:9.2f}"
        print(line)


if __name__ == "__main__":
    main()
