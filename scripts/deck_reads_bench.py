#!/usr/bin/env python3
"""deck_reads_bench.py [--deck D] [--small-deck D] [--reps 3] [--core 3] BUILD...

Counts what a deck costs to read, for the builds given (build folders, each holding src/pelnor
and slide-editor/render/pelnor-render) side by side: the bytes read and the ms of drawing slide 1
(`pelnor-render DECK OUT --slide 1`, the bytes those of its reads of the deck, counted by strace),
of one inspect_presentation and of one one-text update_presentation (the bytes read by the Hub
meanwhile, its /proc io rchar). The decks: 2,000 slides each with a stored picture of 250 KiB
(about 514 MB), 300 slides with pictures of 250 KB (75 MB), and two whose central directory lists
the entries in another order than their data's: 1,480 slides of --small-deck (about 3,000 small
entries) and 9,900 slides of --deck. Needs strace and taskset. Standard library only."""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deck_scale_bench import DEFAULT_DECK, Hub, build_deck, edit_for  # noqa: E402
from picture_deck_bench import with_pictures  # noqa: E402

SMALL_DECK = os.path.join(os.path.dirname(DEFAULT_DECK), "49386-null_dates.pptx")


def with_directory_shuffled(path, seed=1):
    """Shuffles the records of the central directory of the archive at `path` in place (a plain
    archive, its end record last and without a comment)."""
    data = bytearray(open(path, "rb").read())
    end = len(data) - 22
    if data[end:end + 4] != b"PK\x05\x06":
        sys.exit(f"{path}: the end record is not last")
    size, offset = struct.unpack("<II", data[end + 12:end + 20])
    records, at = [], offset
    while at < offset + size:
        name, extra, comment = struct.unpack("<HHH", data[at + 28:at + 34])
        records.append(bytes(data[at:at + 46 + name + extra + comment]))
        at += len(records[-1])
    random.Random(seed).shuffle(records)
    data[offset:offset + size] = b"".join(records)
    open(path, "wb").write(data)


def decks_in(root, deck, small_deck):
    made = []
    for count, mib in ((2000, 0.25), (300, 250e3 / (1 << 20))):
        plain = os.path.join(root, f"plain-{count}.pptx")
        build_deck(deck, count, plain)
        pictures = os.path.join(root, f"pictures-{count}.pptx")
        with_pictures(plain, count, mib, pictures)
        os.remove(plain)
        made.append((f"{count} slides, pictures of {mib * (1 << 20) / 1000:.0f} KB", pictures))
    for count, source in ((1480, small_deck), (9900, deck)):
        shuffled = os.path.join(root, f"shuffled-{count}.pptx")
        build_deck(source, count, shuffled)
        with_directory_shuffled(shuffled)
        made.append((f"{count} slides, directory shuffled", shuffled))
    return made


def rchar(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def draw(render, deck, out, core, reps):
    """Min ms of drawing slide 1, and the bytes of the deck its reads took."""
    command = ["taskset", "-c", str(core), render, deck, out, "--slide", "1"]
    best = float("inf")
    for _ in range(reps):
        started = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best = min(best, (time.perf_counter() - started) * 1000)
    trace = os.path.join(out, "trace.txt")
    subprocess.run(["strace", "-f", "-y", "-e", "trace=read,pread64", "-o", trace] + command[3:], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    read = 0
    with open(trace) as lines:
        for line in lines:
            if f"<{os.path.realpath(deck)}>" in line and "= " in line:
                got = line.rsplit("= ", 1)[1].split()[0]
                read += int(got) if got.isdigit() else 0
    return best, read


def hub_call(hub, tool, arguments):
    """The call's ms and the bytes the Hub read meanwhile."""
    before = rchar(hub.hub.pid)
    text, ms = hub.call(tool, arguments)
    return ms, rchar(hub.hub.pid) - before, text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--deck", default=DEFAULT_DECK)
    parser.add_argument("--small-deck", default=SMALL_DECK)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--core", type=int, default=3)
    args = parser.parse_args()
    for tool in ("strace", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    root = tempfile.mkdtemp(prefix="deck-reads-bench-")
    try:
        decks = decks_in(root, args.deck, args.small_deck)
        print(f"{'deck':40} {'build':28} {'call':8} {'ms':>9} {'MB read':>9}")
        for label, deck in decks:
            for build in args.builds:
                name = os.path.basename(os.path.dirname(os.path.abspath(build)))
                out = tempfile.mkdtemp(dir=root)
                ms, read = draw(os.path.join(build, "slide-editor/render/pelnor-render"), deck, out, args.core, args.reps)
                rows = [("slide 1", ms, read)]
                copy = os.path.join(out, "deck.pptx")
                shutil.copyfile(deck, copy)
                hub = Hub(os.path.join(build, "src/pelnor"), args.core, root)
                try:
                    ms, read, text = hub_call(hub, "inspect_presentation", {"file_path": copy})
                    rows.append(("inspect", ms, read))
                    body = {"file_path": copy, "show": False, "thumbnails": False,
                            "edits": [{"slide": 1, "ops": [edit_for(text)(1)]}]}
                    ms, read, text = hub_call(hub, "update_presentation", body)
                    if "status: written" not in text:
                        raise RuntimeError(f"update_presentation wrote nothing: {text[:400]}")
                    rows.append(("update", ms, read))
                finally:
                    hub.stop()
                shutil.rmtree(out, ignore_errors=True)
                for call, ms, read in rows:
                    print(f"{label:40} {name:28} {call:8} {ms:9.1f} {read / 1e6:9.2f}", flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
