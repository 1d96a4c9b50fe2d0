#!/usr/bin/env python3
"""Paired timings on a machine that other work shares: in each round, hyperfine times every
command (once by default), one command right after the other, so that the commands of a round
meet the same load; the figures are medians over the rounds, and each ratio is the median of the
ratios within a round (paired), not a ratio of two medians.

Usage: paired.py [--rounds N] [--runs N] [--warmup N] [--cpus LIST] NAME=COMMAND...
The first command is the reference: each ratio is (command's time / reference's time).
Needs hyperfine; --cpus pins every command with taskset -c LIST.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=31)
    parser.add_argument("--runs", type=int, default=1, help="runs of each command in a round")
    parser.add_argument("--warmup", type=int, default=0, help="untimed runs before each command's")
    parser.add_argument("--cpus", default="")
    parser.add_argument("commands", nargs="+", help="NAME=COMMAND")
    args = parser.parse_args()
    named = [command.split("=", 1) for command in args.commands]
    prefix = f"taskset -c {args.cpus} " if args.cpus else ""
    medians = {name: [] for name, _ in named}
    with tempfile.TemporaryDirectory() as work:
        export = os.path.join(work, "round.json")
        for round_index in range(args.rounds):
            # The order turns from round to round, so that no command always runs first.
            shift = round_index % len(named)
            order = named[shift:] + named[:shift]
            hyperfine = ["hyperfine", "-N", "-i", "--style", "none", "--warmup", str(args.warmup),
                         "--runs", str(args.runs), "--export-json", export]
            for name, command in order:
                hyperfine += ["--command-name", name, prefix + command]
            subprocess.run(hyperfine, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(export, encoding="utf-8") as results:
                for result in json.load(results)["results"]:
                    medians[result["command"]].append(result["median"])
    reference = named[0][0]
    print(f"{args.rounds} rounds of {args.runs} runs each{', taskset -c ' + args.cpus if args.cpus else ''};"
          f" median of the rounds' medians; ratio: median of the paired ratios to {reference}")
    for name, _ in named:
        times = medians[name]
        ratios = [t / r for t, r in zip(times, medians[reference])]
        print(f"{name:<16} {statistics.median(times) * 1000:8.1f} ms"
              f"  (rounds {min(times) * 1000:.1f}-{max(times) * 1000:.1f})"
              f"  ratio {statistics.median(ratios):5.3f}")


if __name__ == "__main__":
    sys.exit(main())
