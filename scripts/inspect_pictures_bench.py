#!/usr/bin/env python3
"""inspect_pictures_bench.py [--deck D] [--pictures 10] [--reps 9] [--core 3] BINARY...

Times inspect_presentation with thumbnails, for one or more `pelnor` binaries side by side: each
binary's Hub in evaluation mode in a home of its own and its MCP adapter, both pinned to one
core, as deck_scale_bench.py starts them. Each binary inspects its own copy of the deck (the
public deck unchanged, unless --deck names another) asking for the first `--pictures` slides with
thumbnails at the default edge, so that the answer's pictures are made to fit its size; the
binaries take turns call by call, after one call each that draws the slides. It prints per binary
the minimum and median ms, the answer's bytes and the edge its note gives. Standard library only."""
import argparse
import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deck_scale_bench import DEFAULT_DECK, Hub, check_inputs  # noqa: E402


def call_with_answer(hub, arguments):
    """The time in ms of one call, the bytes of its answer as written, its pictures and its last text."""
    started = time.perf_counter()
    result = hub.request("tools/call", {"name": "inspect_presentation", "arguments": arguments})
    ms = (time.perf_counter() - started) * 1000
    texts = [c.get("text", "") for c in result.get("content", []) if c.get("type") == "text"]
    if result.get("isError"):
        raise RuntimeError(f"inspect_presentation failed: {texts[0][:400] if texts else ''}")
    images = sum(1 for c in result.get("content", []) if c.get("type") == "image")
    return ms, len(json.dumps(result, separators=(",", ":"))), images, texts[-1] if texts else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--deck", default=DEFAULT_DECK)
    parser.add_argument("--pictures", type=int, default=10)
    parser.add_argument("--reps", type=int, default=9)
    parser.add_argument("--core", type=int, default=3)
    args = parser.parse_args()
    check_inputs(args.deck, args.binaries)
    root = tempfile.mkdtemp(prefix="inspect-pictures-bench-")
    hubs = []
    try:
        for binary in args.binaries:
            hubs.append(Hub(binary, args.core, root))
        copies = []
        for hub in hubs:
            copy = os.path.join(hub.home, os.path.basename(args.deck))
            shutil.copyfile(args.deck, copy)
            copies.append(copy)
        slides = list(range(1, args.pictures + 1))
        times = [[] for _ in hubs]
        answers = [None for _ in hubs]
        for rep in range(args.reps + 1):
            for i, hub in enumerate(hubs):
                ms, size, images, note = call_with_answer(
                    hub, {"file_path": copies[i], "slides": slides, "thumbnails": True})
                if rep > 0:
                    times[i].append(ms)
                answers[i] = (size, images, note)
    finally:
        for hub in hubs:
            hub.stop()
        shutil.rmtree(root, ignore_errors=True)

    print(f"{'binary':<40} {'min ms':>8} {'median ms':>10} {'answer bytes':>13} {'pictures':>8} {'edge':>6}")
    for hub, samples, (size, images, note) in zip(hubs, times, answers):
        edge = re.search(r"attached at most (\d+) px", note)
        print(f"{hub.binary:<40} {min(samples):>8.1f} {statistics.median(samples):>10.1f} {size:>13} {images:>8} "
              f"{edge.group(1) if edge else '-':>6}")
    if len(hubs) == 2:
        ratios = [a / b for a, b in zip(times[0], times[1])]
        print(f"median ratio {args.binaries[0]} / {args.binaries[1]}, call by call: {statistics.median(ratios):.3f}")


if __name__ == "__main__":
    main()
