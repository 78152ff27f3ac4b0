#!/usr/bin/env python3
# bench/report.py
# Reads the JSON of a benchmark run and prints, per workload and size, its time, megapixels per
# second, peak memory, PSNR and its ratio to the baseline timed in the same run (our time divided
# by the baseline's). Given a second run, adds that run's figures and the speed-up between them.
#
#   python3 bench/report.py build-bench/bench.json [after.json]
#
# A run made with --benchmark_repetitions=N is reported by the median of its repetitions.
import json
import re
import sys

# Each workload's baseline, as a pattern on its name; \1 carries the size or the case.
BASELINES = [
    (r"BM_Decode/bmp24/(.*)", r"BM_BaselineMemcpy/\1"),
    (r"BM_Decode/tga_(raw|rle)/(.*)", r"BM_BaselineMemcpy/\2"),
    (r"BM_Decode/ppm_p6/(.*)", r"BM_BaselineMemcpy/\1"),
    (r"BM_Decode/dds_dxt1/(.*)", r"BM_BaselineMemcpy/\1"),
    (r"BM_Decode/(png_rgba?)/(.*)", r"BM_BaselineLibpngBgrx/\1/\2"),
    (r"BM_Decode/jpeg_q90/(.*)", r"BM_BaselineLibjpegBgrx/\1"),
    (r"BM_Convert/r8g8b8_to_x8r8g8b8(?:_dither)?/(.*)", r"BM_BaselineLoop/r8g8b8_to_x8r8g8b8/\1"),
    (r"BM_Convert/(x8r8g8b8_to_r5g6b5_dither|a8r8g8b8_to_a4r4g4b4_dither)/(.*)",
     r"BM_BaselineLoop/\1/\2"),
    (r"BM_Convert/x8r8g8b8_to_r5g6b5/(.*)", r"BM_BaselinePixmanPack/\1"),
    (r"BM_ConvertDxt/(.*)", r"BM_BaselineStbDxt/\1"),
    (r"BM_CompressSurface/a8r8g8b8_to_(dxt[15])_\w+/(.*)", r"BM_BaselineStbDxt/a8r8g8b8_to_\1/\2"),
    (r"BM_TentUp", r"BM_BaselineStbTentUp"),
    (r"BM_Linear(Down|Up)", r"BM_BaselinePixmanBilinear\1"),
    (r"BM_MipChain/.*", r"BM_BaselineMipLoop"),
    (r"BM_TextureFromFile/jpeg_q90/(.*)", r"BM_BaselineJpegAndMipLoop/\1"),
    (r"BM_TextureAsArgb/(jpeg_\w+)/(.*)", r"BM_BaselineLibjpegNewPicture/\1/\2"),
    (r"BM_GlTextureFromMemory/(.*)", r"BM_GlBaselineTexImage/\1"),
]

# Further ratios shown below the table: our work against the same work under other conditions,
# and floors against their baselines.
OTHER_RATIOS = [
    (r"BM_Decode/jpeg_q90/(.*)", r"BM_BaselineLibjpegBgrxFreshBuffer/\1",
     "vs libjpeg into a buffer allocated per image"),
    (r"BM_Convert/x8r8g8b8_to_r5g6b5/(4096/4096)", r"BM_FloorPack16/\1",
     "vs reading 4 and writing 2 bytes a pixel: the floor of any packing (target <= 1.5)"),
    (r"BM_Convert/x8r8g8b8_to_l8/(.*)", r"BM_Convert/x8r8g8b8_to_r5g6b5/\1",
     "luminance (three bytes weighed in doubles) vs the R5G6B5 packing"),
    (r"BM_FloorReadTopLevel", r"BM_BaselineMipLoop",
     "reading the top level alone vs the plain mip loop: the floor of any mip chain"),
    (r"BM_GlFrame(Intact|Exploded)/real_time", r"BM_Frame\1",
     "the demonstration's frame on OpenGL (llvmpipe; real time, its workers included) vs the software device"),
]

# The DXT encoders and their peers, listed with time and PSNR side by side.
DXT_PEERS = (r"BM_(ConvertDxt|CompressSurface|BaselineStbDxt|BaselineStbDxtHighQual|"
             r"BaselineSquish)/.*2048/2048")

# Texture loads whose peak memory is compared with the size of their picture.
PEAK_WORKLOADS = r"BM_(TextureFromFile/jpeg_q90|BaselineJpegAndMipLoop)/\d+/\d+.*"

# The ratios the library aims at (our time / baseline time), where one is set.
TARGETS = [
    (r"BM_Decode/(png_rgba?|jpeg_q90)/4096/4096", "<= 1.1"),
    (r"BM_Decode/bmp24/4096/4096", "<= 2"),
    (r"BM_Convert/(r8g8b8_to_x8r8g8b8_dither|x8r8g8b8_to_r5g6b5_dither|"
     r"a8r8g8b8_to_a4r4g4b4_dither)/4096/4096", "<= 1.0"),
    (r"BM_Convert/x8r8g8b8_to_r5g6b5/4096/4096", "<= 1.0"),
    (r"BM_Linear(Down|Up)", "<= 1.0"),
    (r"BM_MipChain/box", "<= 0.5"),
    (r"BM_TentUp", "<= 0.5"),
    (r"BM_ConvertDxt/a8r8g8b8_to_dxt1/2048/2048", "<= 1.0"),
    (r"BM_CompressSurface/a8r8g8b8_to_dxt[15]_high/2048/2048", "<= 1.0"),
    (r"BM_TextureFromFile/jpeg_q90/4096/4096", "<= 1.25"),
    (r"BM_GlTextureFromMemory/4096/real_time", "<= 1.25"),
    (r"BM_Frame640(Intact|Exploded)", "<= 1 ms"),  # 1000 frames per second, a time not a ratio
]


def load(path):
    """Runs by name; with repetitions, the median of each (--benchmark_repetitions=N)."""
    with open(path) as f:
        data = json.load(f)
    runs, medians = {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            runs[b["name"]] = {"error": b.get("error_message", "error")}
        elif b.get("run_type") != "aggregate":
            runs[b["name"]] = b
        elif b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
    runs.update(medians)
    return runs


def to_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    # CPU time: a loaded machine preempts, it does not slow the CPU. Workloads measured in real
    # time (the OpenGL runtime's, whose driver works on threads of its own) keep it.
    clock = "real_time" if b.get("run_name", b.get("name", "")).endswith("/real_time") else "cpu_time"
    return b[clock] * scale


def baseline_of(name):
    for pattern, replacement in BASELINES:
        if re.fullmatch(pattern, name):
            return re.sub(pattern, replacement, name)
    return None


def target_of(name):
    for pattern, target in TARGETS:
        if re.fullmatch(pattern, name):
            return target
    return ""


def figures(runs, name):
    b = runs.get(name)
    if b is None:
        return None
    if "error" in b:
        return {"error": b["error"]}
    out = {"ms": to_ms(b), "mps": b.get("MP/s", 0.0) / 1e0}
    if "peak_MB" in b:
        out["peak"] = b["peak_MB"]
    if "PSNR_dB" in b:
        out["psnr"] = b["PSNR_dB"]
    base = baseline_of(name)
    if base and base in runs and "error" not in runs[base]:
        out["ratio"] = out["ms"] / to_ms(runs[base])
        if "PSNR_dB" in runs[base]:
            out["base_psnr"] = runs[base]["PSNR_dB"]
    return out


def fmt(value, pattern, missing="-"):
    return missing if value is None else format(value, pattern)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit("usage: report.py run.json [after.json]")
    first = load(argv[1])
    second = load(argv[2]) if len(argv) == 3 else None
    shown = lambda n: not n.startswith(("BM_Baseline", "BM_Floor"))
    # Interleaved runs record workloads in a random order: list them by name.
    names = sorted(n for n in first if shown(n))
    if second:
        names += sorted(n for n in second if n not in first and shown(n))

    header = f"{'workload':52} {'ms':>9} {'MP/s':>8} {'peak MB':>8} {'PSNR':>6} {'ratio':>6}"
    if second:
        header += f" | {'ms':>9} {'MP/s':>8} {'peak MB':>8} {'PSNR':>6} {'ratio':>6} {'speedup':>7}"
    header += f"  {'target':>7}"
    print(header)
    print("-" * len(header))
    for name in names:
        row = f"{name:52}"
        cells = []
        for runs in (first, second) if second else (first,):
            f = figures(runs, name)
            if f is None or "error" in f:
                text = "(not run)" if f is None else f["error"]
                cells.append(f" {text[:44]:>42}")
                continue
            psnr = f.get("psnr")
            psnr_text = fmt(psnr, "6.2f", "-")
            if "base_psnr" in f:
                psnr_text = f"{psnr:.1f}/{f['base_psnr']:.1f}"
            cells.append(f" {f['ms']:9.3f} {f['mps']:8.1f} {fmt(f.get('peak'), '8.1f'):>8}"
                         f" {psnr_text:>6} {fmt(f.get('ratio'), '6.2f'):>6}")
        row += " |".join(cells)
        if second:
            a, b = figures(first, name), figures(second, name)
            if a and b and "ms" in a and "ms" in b:
                row += f" {a['ms'] / b['ms']:7.2f}"
            else:
                row += f" {'-':>7}"
        row += f"  {target_of(name):>7}"
        print(row)
    others = []
    for name in sorted(first):
        for pattern, replacement, why in OTHER_RATIOS:
            if not re.fullmatch(pattern, name):
                continue
            base = re.sub(pattern, replacement, name)
            ours, theirs = first.get(name), first.get(base)
            if ours and theirs and "error" not in ours and "error" not in theirs:
                others.append(f"{name:52} {to_ms(ours) / to_ms(theirs):6.2f}  {why}")
    if others:
        print()
        print("ratios to further baselines (first run):")
        for line in others:
            print(line)
    peaks = [n for n in sorted(first) if re.fullmatch(PEAK_WORKLOADS, n) and "peak_MB" in first[n]]
    if peaks:
        print()
        print("peak memory / the 32-bit picture (first run):")
        for name in peaks:
            w, h = (int(v) for v in re.search(r"/(\d+)/(\d+)", name).groups())
            ratio = first[name]["peak_MB"] / (w * h * 4 / 2**20)
            target = "<= 1.6" if w >= 4096 else ""
            print(f"{name:60} {first[name]['peak_MB']:9.1f} MB {ratio:6.2f}  {target}")
    peers = [n for n in sorted(first) if re.fullmatch(DXT_PEERS, n) and "error" not in first[n]]
    if peers:
        print()
        print("DXT peers at 2048 x 2048 (first run): ms, PSNR dB (PSNR target: at least stb_dxt's)")
        for name in peers:
            b = first[name]
            print(f"{name:60} {to_ms(b):9.3f} {b.get('PSNR_dB', 0.0):7.2f}")
    print()
    print("ratio: our time / the baseline's time in the same run (lower is better);")
    print("PSNR ours/baseline in dB for DXT; speedup: first run's time / second run's.")


if __name__ == "__main__":
    main(sys.argv)
