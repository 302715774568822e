#!/usr/bin/env python3
"""picture_deck_calls_bench.py [--deck D] [--decks 500x1,50x2] [--reps 3] [--edits 3] [--core 3]
                             [--calls inspect,update,...] [--renderers R1,R2] [--render-slide N] BINARY...

Times the presentation tools' calls, and pelnor-render, on the decks of picture_deck_bench.py,
for one or more `pelnor` binaries side by side (the binaries taking turns call by call, each
Hub and adapter pinned to one core, as in deck_scale_bench.py). For each COUNTxMB of --decks it builds, from the slides of a public deck,
a deck of COUNT slides each with a picture of its own of MB megabytes (a PNG of bytes that do
not pack, stored, as photographs are), and the same deck without the pictures; the public deck
itself is measured as it is. The calls (--calls, all by default):
  inspect    inspect_presentation
  inspect10  inspect_presentation with thumbnails of slides 1-10
  update     a one-text update_presentation of slide 1 (--edits of them)
  update40   a text box on 40 slides spread over the deck (on every slide of a smaller one)
  add_slide  an update_presentation adding a slide
  dry_run    the one-text update as a dry run
Each call's peak is the Hub's VmHWM counted again from just before it ("grew": that peak less
the VmRSS just before the call, the most of any of its calls); "kept" is the Hub's
VmRSS once the deck's calls are done, beside its VmRSS before them. `dd conv=fsync` of each
file is timed beside. With --renderers (pelnor-render binaries, one per BINARY, in the same
order), each picture deck is also drawn by each renderer, pinned to the same core: --slide N
(--render-slide, default the middle slide) --reps times and the whole deck once, with the
time and the renderer's peak (ru_maxrss). A measuring tool: standard library only."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deck_scale_bench import check_inputs, edit_for  # noqa: E402
from picture_deck_bench import copies_for, dd_ms, hubs_of, parser_of, peak_mib, picture_decks, reset_peak  # noqa: E402

CALLS = ("inspect", "inspect10", "update", "update40", "add_slide", "dry_run")


def render_run(renderer, core, deck, outdir, slide):
    """pelnor-render of the deck (one slide, or all): its time in ms and its peak in MiB."""
    shutil.rmtree(outdir, ignore_errors=True)
    args = ["taskset", "-c", str(core), renderer, deck, outdir] + (["--slide", str(slide)] if slide else [])
    started = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    ms = (time.perf_counter() - started) * 1000
    if os.waitstatus_to_exitcode(status) not in (0, 3):
        raise RuntimeError(f"{renderer} {deck} ended with {os.waitstatus_to_exitcode(status)}")
    return ms, usage.ru_maxrss / 1024


def call_body(tool, deck, n, edit, slides):
    """The tool and arguments of call `tool` number `n` on `deck`."""
    if tool == "inspect":
        return "inspect_presentation", {"file_path": deck}
    if tool == "inspect10":
        return "inspect_presentation", {"file_path": deck, "thumbnails": True,
                                        "slides": list(range(1, min(slides, 10) + 1))}
    body = {"file_path": deck, "show": False, "thumbnails": False}
    if tool in ("update", "dry_run"):
        body["edits"] = [{"slide": 1, "ops": [edit(n)]}]
        if tool == "dry_run":
            body["dry_run"] = True
    elif tool == "update40":
        step = max(slides // 40, 1)
        body["edits"] = [{"slide": s, "ops": [{"op": "add_text_box", "text": f"Bench footer {n}", "x": 40, "y": 480,
                                               "width": 400, "height": 30}]}
                         for s in range(1, slides + 1, step)][:40]
    elif tool == "add_slide":
        body["edits"] = [{"op": "add_slide"}]
    return "update_presentation", body


def main():
    parser = parser_of(__doc__)
    parser.add_argument("--calls", default=",".join(CALLS))
    parser.add_argument("--renderers", default="")
    parser.add_argument("--render-slide", type=int, default=0)
    args = parser.parse_args()
    check_inputs(args.deck, args.binaries)
    calls = args.calls.split(",")
    if any(c not in CALLS for c in calls):
        sys.exit(f"--calls takes {','.join(CALLS)}")
    renderers = args.renderers.split(",") if args.renderers else []
    if renderers and len(renderers) != len(args.binaries):
        sys.exit("--renderers takes one pelnor-render binary per BINARY")
    for renderer in renderers:
        if not os.access(renderer, os.X_OK):
            sys.exit(f"no renderer at {renderer}")
    root = tempfile.mkdtemp(prefix="picture-deck-bench-")
    rows, kept, renders, dds = [], [], [], []
    try:
        decks = picture_decks(args.deck, args.decks, root)
        with hubs_of(args.binaries, args.core, root) as hubs:
            for label, deck, slides in decks:
                dds.append((label, dd_ms(deck, root)))
                copies = copies_for(hubs, deck)
                before = [hub.rss_mib() for hub in hubs]
                times = {(i, tool): [] for i in range(len(hubs)) for tool in calls}
                peaks = {(i, tool): 0.0 for i in range(len(hubs)) for tool in calls}
                grown = {(i, tool): 0.0 for i in range(len(hubs)) for tool in calls}
                edits = [None] * len(hubs)
                for i, hub in enumerate(hubs):
                    text, _ = hub.call("inspect_presentation", {"file_path": copies[i]})
                    edits[i] = edit_for(text)
                    if not slides:  # the public deck, as its inspection counts it
                        counted = re.search(r"(\d+) slides?", text)
                        slides = int(counted.group(1)) if counted else 1
                for rep in range(max(args.reps, args.edits)):
                    for tool in calls:
                        if tool != "update" and rep >= args.reps or tool == "update" and rep >= args.edits:
                            continue
                        for i, hub in enumerate(hubs):
                            name, body = call_body(tool, copies[i], rep, edits[i], slides)
                            reset_peak(hub)
                            start = hub.rss_mib()
                            text, ms = hub.call(name, body)
                            peaks[(i, tool)] = max(peaks[(i, tool)], peak_mib(hub))
                            grown[(i, tool)] = max(grown[(i, tool)], peak_mib(hub) - start)
                            if tool == "dry_run" and "dry run" not in text:
                                raise RuntimeError(f"the dry run said: {text[:400]}")
                            if name == "update_presentation" and tool != "dry_run" and "status: written" not in text:
                                raise RuntimeError(f"update_presentation wrote nothing: {text[:400]}")
                            times[(i, tool)].append(ms)
                size = os.path.getsize(deck) / (1 << 20)
                for i, hub in enumerate(hubs):
                    for tool in calls:
                        t = times[(i, tool)]
                        rows.append((label, size, hub.binary, tool, min(t), statistics.median(t), peaks[(i, tool)],
                                     grown[(i, tool)]))
                    kept.append((label, hub.binary, before[i], hub.rss_mib()))
                    print(f"# {label}: {hub.binary} done", file=sys.stderr, flush=True)
                if renderers and "MB pictures" in label:
                    slide = args.render_slide or max(slides // 2, 1)
                    outdir = os.path.join(root, "rendered")
                    for _ in range(args.reps):
                        for renderer in renderers:
                            renders.append((label, renderer, f"--slide {slide}") +
                                           render_run(renderer, args.core, copies[0], outdir, slide))
                    for renderer in renderers:
                        renders.append((label, renderer, "every slide") +
                                       render_run(renderer, args.core, copies[0], outdir, 0))
                    shutil.rmtree(outdir, ignore_errors=True)
                for copy in copies:
                    os.remove(copy)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print(f"{'deck':<28} {'file MiB':>8} {'binary':<34} {'tool':<9} {'min ms':>9} {'median ms':>10} {'peak MiB':>9} "
          f"{'grew MiB':>9}")
    for label, size, binary, tool, low, mid, peak, grew in rows:
        print(f"{label:<28} {size:>8.1f} {binary:<34} {tool:<9} {low:>9.1f} {mid:>10.1f} {peak:>9.0f} {grew:>9.0f}")
    print(f"\n{'deck':<28} {'dd conv=fsync ms':>17}")
    for label, ms in dds:
        print(f"{label:<28} {ms:>17.1f}")
    print(f"\n{'deck':<28} {'binary':<34} {'RSS before MiB':>15} {'RSS after MiB':>14}")
    for label, binary, low, high in kept:
        print(f"{label:<28} {binary:<34} {low:>15.0f} {high:>14.0f}")
    if renders:
        print(f"\n{'deck':<28} {'renderer':<48} {'what':<12} {'ms':>9} {'peak MiB':>9}")
        for label, renderer, what, ms, peak in renders:
            print(f"{label:<28} {renderer:<48} {what:<12} {ms:>9.1f} {peak:>9.0f}")


if __name__ == "__main__":
    main()
