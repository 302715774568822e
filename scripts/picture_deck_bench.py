#!/usr/bin/env python3
"""picture_deck_bench.py [--deck D] [--decks 500x1,50x2] [--reps 3] [--edits 3] [--core 3] BINARY...

Times inspect_presentation, list_charts and a one-text update_presentation on decks of large
pictures, for one or more `pelnor` binaries side by side (the binaries taking turns call by call,
each Hub and adapter pinned to one core, as in deck_scale_bench.py). For each COUNTxMB of --decks
it builds, from the slides of a public deck, a deck of COUNT slides each with a picture of its own
of MB megabytes (a PNG of bytes that do not pack, stored, as photographs are; COUNTxMBd: the same
deflated, its bytes packing a little as real pictures' do; COUNTxj: JPEGs of 0.3 to 2.8 MB,
deflated, as scripts write them), and the same deck without the pictures; the public deck itself
is measured as it is. It prints per deck and tool the minimum and median ms and the Hub's peak
resident memory (VmHWM, counted again from the first call on each deck) beside the file's size
and the ms of `dd conv=fsync` copying the file. A measuring tool: standard library only."""
import argparse
import contextlib
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deck_scale_bench import DEFAULT_DECK, Hub, build_deck, check_inputs, edit_for  # noqa: E402

IMAGE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"


def png_of(size, seed):
    """A PNG of about `size` bytes whose one IDAT chunk holds bytes that do not pack."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    body = random.Random(seed).randbytes(max(size - 57, 0))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1024, 1024, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", body) + chunk(b"IEND", b""))


# Bytes that pack a little, as a photograph's: a quarter of the byte values never come.
PACK_A_LITTLE = bytes(range(192)) + bytes(range(64))


def jpeg_of(size, seed):
    """A JPEG-looking picture of `size` bytes (its markers, then bytes that pack a little)."""
    body = random.Random(seed).randbytes(max(size - 4, 0)).translate(PACK_A_LITTLE)
    return b"\xff\xd8\xff\xe0" + body[:-2] + b"\xff\xd9"


def with_pictures(plain, count, mib, out_path, kind="stored"):
    """The deck `plain` with a picture of its own on each of its `count` slides: stored PNGs,
    deflated ones ("deflated") or deflated JPEGs ("jpeg", of sizes from 0.3 to 2.8 MB)."""
    ext = "jpeg" if kind == "jpeg" else "png"
    src = zipfile.ZipFile(plain)
    names = src.namelist()
    with zipfile.ZipFile(out_path, "w", zipfile.ZIP_DEFLATED) as out:
        for name in names:
            data = src.read(name)
            if name == "[Content_Types].xml" and f'Extension="{ext}"'.encode() not in data:
                data = data.replace(b"</Types>", f'<Default Extension="{ext}" ContentType="image/{ext}"/></Types>'.encode())
            if name.startswith("ppt/slides/slide") and name.endswith(".xml"):
                k = name[len("ppt/slides/slide"):-4]
                pic = (f'<p:pic><p:nvPicPr><p:cNvPr id="9{k}" name="Bench picture {k}"/><p:cNvPicPr/><p:nvPr/>'
                       f'</p:nvPicPr><p:blipFill><a:blip r:embed="rIdBenchPic"/><a:stretch><a:fillRect/></a:stretch>'
                       f'</p:blipFill><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
                       f'<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>')
                at = data.rfind(b"</p:spTree>")
                data = data[:at] + pic.encode() + data[at:]
            if name.startswith("ppt/slides/_rels/"):
                k = name[len("ppt/slides/_rels/slide"):-len(".xml.rels")]
                rel = f'<Relationship Id="rIdBenchPic" Type="{IMAGE}" Target="../media/benchpic{k}.{ext}"/>'
                data = data.replace(b"</Relationships>", rel.encode() + b"</Relationships>")
            out.writestr(name, data)
        sizes = random.Random(count)
        for k in range(1, count + 1):
            info = zipfile.ZipInfo(f"ppt/media/benchpic{k}.{ext}", (1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if kind == "stored" else zipfile.ZIP_DEFLATED
            if kind == "jpeg":
                picture = jpeg_of(int(sizes.uniform(0.3, 2.8) * 1e6), k)
            elif kind == "deflated":
                picture = png_of(int(mib * (1 << 20)), k)
                picture = picture[:41] + picture[41:-16].translate(PACK_A_LITTLE) + picture[-16:]
            else:
                picture = png_of(int(mib * (1 << 20)), k)
            out.writestr(info, picture)


def dd_ms(path, root):
    """Milliseconds of copying the file with dd conv=fsync."""
    target = os.path.join(root, "dd-copy")
    start = time.monotonic()
    subprocess.run(["dd", f"if={path}", f"of={target}", "bs=8M", "conv=fsync"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ms = (time.monotonic() - start) * 1000
    os.remove(target)
    return ms


def peak_mib(hub):
    return hub.status_mib("VmHWM")


def reset_peak(hub):
    with open(f"/proc/{hub.hub.pid}/clear_refs", "w") as refs:
        refs.write("5")


def parser_of(doc):
    """The options the picture-deck benchmarks share; a benchmark adds its own."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--deck", default=DEFAULT_DECK)
    parser.add_argument("--decks", default="500x1,50x2")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--edits", type=int, default=3)
    parser.add_argument("--core", type=int, default=3)
    return parser


def picture_decks(source, specs, root):
    """The public deck and, for each COUNTxMB of specs, its COUNT slides without and with pictures:
    (label, path, slides) each, slides 0 for the public deck (as it is, uncounted)."""
    decks = [("public deck", source, 0)]
    for spec in specs.split(","):
        count, mib = spec.split("x")
        kind = "jpeg" if mib == "j" else "deflated" if mib.endswith("d") else "stored"
        mib = mib.rstrip("d")
        plain = os.path.join(root, f"plain-{spec}.pptx")
        build_deck(source, int(count), plain)
        pictures = os.path.join(root, f"pictures-{spec}.pptx")
        with_pictures(plain, int(count), 0 if kind == "jpeg" else float(mib), pictures, kind)
        what = "JPEGs deflated" if kind == "jpeg" else f"{mib} MB pictures" + (" deflated" if kind == "deflated" else "")
        decks += [(f"{count} slides, no pictures", plain, int(count)), (f"{count} slides, {what}", pictures, int(count))]
    return decks


@contextlib.contextmanager
def hubs_of(binaries, core, root):
    """A Hub of each binary, pinned to the core, stopped at the end."""
    hubs = [Hub(binary, core, root) for binary in binaries]
    try:
        yield hubs
    finally:
        for hub in hubs:
            hub.stop()


def copies_for(hubs, deck):
    """A copy of the deck in each Hub's home, in the hubs' order."""
    copies = []
    for hub in hubs:
        copy = os.path.join(hub.home, os.path.basename(deck))
        shutil.copyfile(deck, copy)
        copies.append(copy)
    return copies


def main():
    args = parser_of(__doc__).parse_args()
    check_inputs(args.deck, args.binaries)
    root = tempfile.mkdtemp(prefix="picture-deck-bench-")
    rows = []
    try:
        decks = picture_decks(args.deck, args.decks, root)
        with hubs_of(args.binaries, args.core, root) as hubs:
            for label, deck, _ in decks:
                copies = copies_for(hubs, deck)
                for hub in hubs:
                    reset_peak(hub)
                tools = ("inspect", "charts", "update")
                times = {(i, tool): [] for i in range(len(hubs)) for tool in tools}
                edits = []
                for rep in range(args.reps):
                    for i, hub in enumerate(hubs):
                        text, ms = hub.call("inspect_presentation", {"file_path": copies[i]})
                        times[(i, "inspect")].append(ms)
                        if rep == 0:
                            edits.append(edit_for(text))
                    for i, hub in enumerate(hubs):
                        _, ms = hub.call("list_charts", {"file_path": copies[i]})
                        times[(i, "charts")].append(ms)
                for n in range(args.edits):
                    for i, hub in enumerate(hubs):
                        body = {"file_path": copies[i], "show": False, "thumbnails": False,
                                "edits": [{"slide": 1, "ops": [edits[i](n)]}]}
                        text, ms = hub.call("update_presentation", body)
                        if "status: written" not in text:
                            raise RuntimeError(f"update_presentation wrote nothing: {text[:400]}")
                        times[(i, "update")].append(ms)
                size = os.path.getsize(deck) / (1 << 20)
                dd = min(dd_ms(deck, root) for _ in range(2))
                for i, hub in enumerate(hubs):
                    peak = peak_mib(hub)
                    for tool in tools:
                        t = times[(i, tool)]
                        rows.append((label, size, dd, hub.binary, tool, min(t), statistics.median(t), peak))
                    print(f"# {label}: {hub.binary} done, peak {peak:.0f} MiB", file=sys.stderr, flush=True)
                for copy in copies:
                    os.remove(copy)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print(f"{'deck':<36} {'file MiB':>8} {'dd ms':>7} {'binary':<34} {'tool':<8} {'min ms':>9} {'median ms':>10} "
          f"{'peak MiB':>9}")
    for label, size, dd, binary, tool, low, mid, peak in rows:
        print(f"{label:<36} {size:>8.1f} {dd:>7.0f} {binary:<34} {tool:<8} {low:>9.1f} {mid:>10.1f} {peak:>9.0f}")


if __name__ == "__main__":
    main()
