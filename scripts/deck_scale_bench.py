#!/usr/bin/env python3
"""deck_scale_bench.py [--deck D] [--sizes 1,100,1000,3000] [--reps 5] [--edits 10] [--core 3] BINARY...

Times inspect_presentation and update_presentation against decks of growing size, for one or
more `pelnor` binaries side by side. For each size it builds a deck of that many slides (the
slides of a public deck repeated, notes left out) in a temporary folder, starts each binary's Hub
in evaluation mode in a home of its own and its MCP adapter (`--mcp`, JSON-RPC over stdio), both
pinned to one core with taskset, and then, the binaries taking turns call by call: inspects the
deck `--reps` times and makes `--edits` edits of one text shape on slide 1 (each binary on its own
copy). It prints a table per tool: minimum and median ms, median ms a slide, and the Hub's
resident memory (VmRSS) after the edits. A measuring tool: standard library only."""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

DEFAULT_DECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus",
                            "pptx-public", "2411-Performance_Up.pptx")
CALL_TIMEOUT_S = 1800


def build_deck(source, count, out_path):
    """Writes a deck of `count` slides: the source deck's slides in order, repeated."""
    src = zipfile.ZipFile(source)
    pres = src.read("ppt/presentation.xml").decode("utf-8")
    rels = src.read("ppt/_rels/presentation.xml.rels").decode("utf-8")
    types = src.read("[Content_Types].xml").decode("utf-8")
    targets = {}
    for rel in re.findall(r"<Relationship [^>]*/>", rels):
        rid = re.search(r'Id="([^"]+)"', rel).group(1)
        targets[rid] = re.search(r'Target="([^"]+)"', rel).group(1)
    order = [targets[rid] for rid in re.findall(r'<p:sldId [^>]*r:id="([^"]+)"', pres)]
    slides = ["ppt/" + t.lstrip("/").removeprefix("ppt/") for t in order]

    for r in re.findall(r"<Relationship [^>]*/>", rels):
        if not re.search(r'Type="[^"]*/relationships/slide"', r):
            continue
        rels = rels.replace(r, "")
    new_rels = "".join(
        f'<Relationship Id="rIdBench{k}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide"'
        f' Target="slides/slide{k}.xml"/>' for k in range(1, count + 1))
    rels = rels.replace("</Relationships>", new_rels + "</Relationships>")
    ids = "".join(f'<p:sldId id="{256 + k}" r:id="rIdBench{k}"/>' for k in range(1, count + 1))
    pres = re.sub(r"<p:sldIdLst>.*?</p:sldIdLst>", "<p:sldIdLst>" + ids + "</p:sldIdLst>", pres, flags=re.S)
    types = re.sub(r'<Override PartName="/ppt/(slides|notesSlides)/[^"]*"[^>]*/>', "", types)
    overrides = "".join(
        f'<Override PartName="/ppt/slides/slide{k}.xml" '
        f'ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>'
        for k in range(1, count + 1))
    types = types.replace("</Types>", overrides + "</Types>")

    with zipfile.ZipFile(out_path, "w", zipfile.ZIP_DEFLATED) as out:
        for name in src.namelist():
            if name.startswith(("ppt/slides/", "ppt/notesSlides/")):
                continue
            if name == "ppt/presentation.xml":
                out.writestr(name, pres)
            elif name == "ppt/_rels/presentation.xml.rels":
                out.writestr(name, rels)
            elif name == "[Content_Types].xml":
                out.writestr(name, types)
            else:
                out.writestr(name, src.read(name))
        for k in range(1, count + 1):
            part = slides[(k - 1) % len(slides)]
            out.writestr(f"ppt/slides/slide{k}.xml", src.read(part))
            rels_name = part.replace("ppt/slides/", "ppt/slides/_rels/") + ".rels"
            if rels_name in src.namelist():
                text = src.read(rels_name).decode("utf-8")
                text = re.sub(r'<Relationship [^>]*Type="[^"]*/notesSlide"[^>]*/>', "", text)
                out.writestr(f"ppt/slides/_rels/slide{k}.xml.rels", text)


class Hub:
    """One binary's Hub and its MCP adapter, in a home of its own."""

    def __init__(self, binary, core, root):
        self.binary = binary
        self.home = tempfile.mkdtemp(prefix="hub-", dir=root)
        os.makedirs(os.path.join(self.home, "user"))
        env = {k: v for k, v in os.environ.items() if not k.startswith("HALVESTROM_")}
        env.update(HOME=os.path.join(self.home, "user"), HALVESTROM_EVAL="1", HALVESTROM_HOME=self.home,
                   HALVESTROM_URL="http://127.0.0.1:9", HALVESTROM_SESSION_TOKEN="fake-token-1")
        pin = ["taskset", "-c", str(core)]
        self.log = open(os.path.join(self.home, "hub-stderr.txt"), "wb")
        self.hub = subprocess.Popen(pin + [binary], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=self.log)
        port = os.path.join(self.home, "mcp-port")
        for _ in range(400):
            if os.path.exists(port) and open(port).read().strip():
                break
            if self.hub.poll() is not None:
                raise RuntimeError(f"{binary}: the Hub ended with {self.hub.returncode}")
            time.sleep(0.05)
        else:
            raise RuntimeError(f"{binary}: the Hub published no port within 20 s")
        self.adapter = subprocess.Popen(pin + [binary, "--mcp"], env=dict(env, HALVESTROM_MCP_NO_AUTOLAUNCH="1"),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log)
        self.next_id = 1
        self.request("initialize", {"protocolVersion": "2024-11-05", "capabilities": {},
                                    "clientInfo": {"name": "deck-scale-bench", "version": "1"}})
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def send(self, message):
        self.adapter.stdin.write((json.dumps(message) + "\n").encode())
        self.adapter.stdin.flush()

    def request(self, method, params):
        ident = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": ident, "method": method, "params": params})
        deadline = time.monotonic() + CALL_TIMEOUT_S
        while time.monotonic() < deadline:
            line = self.adapter.stdout.readline()
            if not line:
                raise RuntimeError(f"{self.binary}: the adapter ended (see {self.log.name})")
            try:
                reply = json.loads(line)
            except ValueError:
                continue
            if reply.get("id") == ident:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
        raise RuntimeError(f"{method}: no answer within {CALL_TIMEOUT_S} s")

    def call(self, tool, arguments):
        """The tool's text and its time in ms, measured around the round trip."""
        started = time.perf_counter()
        result = self.request("tools/call", {"name": tool, "arguments": arguments})
        ms = (time.perf_counter() - started) * 1000
        text = "\n".join(c.get("text", "") for c in result.get("content", []) if c.get("type") == "text")
        if result.get("isError"):
            raise RuntimeError(f"{tool} failed: {text[:400]}")
        return text, ms

    def status_mib(self, field):
        """A memory figure of the Hub's /proc status (VmRSS, VmHWM) in MiB."""
        with open(f"/proc/{self.hub.pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
        return float("nan")

    def rss_mib(self):
        return self.status_mib("VmRSS")

    def stop(self):
        for proc in (self.adapter, self.hub):
            if proc.poll() is None:
                proc.terminate()
        for proc in (self.adapter, self.hub):
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.log.close()


def edit_for(inspection):
    """One edit of slide 1: new text for its first text shape, else a text box added."""
    section = re.search(r"^slide 1 \(id [^\n]*\n((?:[ \t][^\n]*\n?)*)", inspection, re.M)
    shape = re.search(r"^ {2}#(\d+) \"[^\"]*\" (?:placeholder|text_box)", section.group(1), re.M) if section else None
    if shape:
        return lambda n: {"op": "set_text", "shape_id": int(shape.group(1)), "text": f"Bench edit {n}"}
    return lambda n: {"op": "add_text_box", "text": f"Bench edit {n}", "x": 40, "y": 40, "width": 400, "height": 60}


def check_inputs(deck, binaries):
    """Ends the run with a reason when the deck, taskset or a binary is missing."""
    if not os.path.exists(deck):
        sys.exit(f"no deck at {deck}")
    if not shutil.which("taskset"):
        sys.exit("taskset is not installed (util-linux)")
    for binary in binaries:
        if not os.access(binary, os.X_OK):
            sys.exit(f"no program at {binary}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--deck", default=DEFAULT_DECK)
    parser.add_argument("--sizes", default="1,100,1000,3000")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--edits", type=int, default=10)
    parser.add_argument("--core", type=int, default=3)
    args = parser.parse_args()
    check_inputs(args.deck, args.binaries)
    sizes = [int(s) for s in args.sizes.split(",")]
    rows = []
    root = tempfile.mkdtemp(prefix="deck-scale-bench-")
    try:
        for size in sizes:
            deck = os.path.join(root, f"deck-{size}.pptx")
            build_deck(args.deck, size, deck)
            hubs = []
            try:
                for binary in args.binaries:
                    hubs.append(Hub(binary, args.core, root))
                copies = []
                for i, hub in enumerate(hubs):
                    copy = os.path.join(hub.home, f"deck-{size}.pptx")
                    shutil.copyfile(deck, copy)
                    copies.append(copy)
                inspect = [[] for _ in hubs]
                update = [[] for _ in hubs]
                edits = []
                for rep in range(args.reps):
                    for i, hub in enumerate(hubs):
                        text, ms = hub.call("inspect_presentation", {"file_path": copies[i]})
                        inspect[i].append(ms)
                        if rep == 0:
                            edits.append(edit_for(text))
                for n in range(args.edits):
                    for i, hub in enumerate(hubs):
                        body = {"file_path": copies[i], "show": False, "thumbnails": False,
                                "edits": [{"slide": 1, "ops": [edits[i](n)]}]}
                        text, ms = hub.call("update_presentation", body)
                        if "status: written" not in text:
                            raise RuntimeError(f"update_presentation wrote nothing: {text[:400]}")
                        update[i].append(ms)
                for i, hub in enumerate(hubs):
                    rss = hub.rss_mib()
                    for tool, times in (("inspect_presentation", inspect[i]), ("update_presentation", update[i])):
                        rows.append((hub.binary, size, tool, min(times), statistics.median(times),
                                     statistics.median(times) / size, rss))
                    print(f"# {size} slides, {hub.binary}: inspect {statistics.median(inspect[i]):.0f} ms, "
                          f"update {statistics.median(update[i]):.0f} ms, RSS {rss:.0f} MiB", file=sys.stderr,
                          flush=True)
            finally:
                for hub in hubs:
                    hub.stop()
                os.remove(deck)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print(f"{'binary':<34} {'slides':>6} {'tool':<21} {'min ms':>9} {'median ms':>10} {'ms/slide':>9} {'RSS MiB':>8}")
    for binary, size, tool, low, mid, per, rss in sorted(rows, key=lambda r: (r[2], r[1], r[0])):
        print(f"{binary:<34} {size:>6} {tool:<21} {low:>9.1f} {mid:>10.1f} {per:>9.3f} {rss:>8.0f}")


if __name__ == "__main__":
    main()
