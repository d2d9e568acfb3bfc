"""Screenshots of the game in a real window (under Xvfb), checked to show a finished screen, on
OpenGL 3.3 core and on OpenGL ES 3.0.

    python3 screenshots.py VELTRAP OUT_DIR [--renew]

Takes: the first step of level 1 with the HUD, a target in the middle of shattering, a super
shot's shake, the settings panel open, the success screen after level 1, the fail screen of a
second step with its countdown running, and the shop and the achievements screen opened from
the HUD's right buttons. Each must be written, be 540 x 960, and differ from the plain first
frame where it should (so a screen that renders nothing, or the same thing everywhere, fails).

Each OpenGL 3.3 picture is then compared with its kept reference (`references/<name>.png` beside
this file, a quarter of the size each way, every pixel the mean of a 4 x 4 block): no more than
REFERENCE_TOLERANCE of the reference's pixels may differ clearly, so a wrong screen fails. When a
screen changes on purpose, renew the references from a release build and look at them before
committing:

    python3 tests/visual/screenshots.py build/release/app/veltrap /tmp/shots --renew

Every picture is taken once on each API (OUT_DIR/<name>-core.png, OUT_DIR/<name>-es3.png), with
fixed frame lengths and a fixed seed so both runs play the same game, and the two must match
within a small tolerance. Mesa is held to ES 3.0 itself (not a later ES that would also take
calls 3.0 lacks), and a run whose renderer reports a GL error or a shader that does not build
fails.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# Half a second apart: the charge counts hits at least ten frames apart, and a software renderer
# may draw only twenty frames a second.
HIT_CHARGES = "".join(f"{0.5 + i * 0.5:.2f} notice NOTICE_PLAY_HIT_SOUND\n" for i in range(6))
# A fresh player clears levels 1 and 2 (a window shows no advert after a success screen) and the
# first step of level 3, then fails its second step; the fail screen's countdown has a third of its
# way to go when the picture is taken.
NEXT = "tap Canvas/UIRoot/SuccessPage/tick_img\n"
FAIL_AT_STEP_2 = ("1.0 message GameManager ChunkDetach\n" f"2.5 {NEXT}"
                  "3.5 message GameManager ChunkDetach\n" f"5.0 {NEXT}"
                  "6.0 message GameManager ChunkDetach\n" "8.0 notice NOTICE_HIT_THE_OBSTACLE\n")
SHOTS = {
    "first_step": ("", 2.5),
    "shattering": ("1.0 shoot 0\n", 1.45),
    "super_shake": (HIT_CHARGES + "3.6 shoot 1\n", 3.95),
    "settings_open": ("1.0 tap Canvas/MapRoot/MainUI/Offset/btn_setting\n", 1.5),
    "success_screen": ("1.0 message GameManager ChunkDetach\n", 2.8),
    "fail_screen": (FAIL_AT_STEP_2, 9.0),
    "shop_open": ("1.0 tap Canvas/MapRoot/MainUI/Offset/btn_prop\n", 1.6),
    "achievements_open": ("1.0 tap Canvas/MapRoot/MainUI/Offset/btn_task\n", 1.6),
}
# The OpenGL each picture is taken on, what the log must then say (the window's API, the driver's
# version), and what the run's environment adds.
APIS = {
    "core": (("OpenGL 3.3 core on",), {}),
    "es3": (("OpenGL ES 3.0 on", "render: OpenGL ES 3.0 "), {"MESA_GLES_VERSION_OVERRIDE": "3.0"}),
}
# Both runs of a picture play frame for frame alike: 30 game frames a second, one seed.
SAME_GAME = ["--frame-ms", "33.333", "--seed", "1"]
# The full picture (multisampling, the whole window's size, every shadow), whatever the driver.
FULL_PICTURE = ["--quality", "high"]
# Share of sampled pixels that may differ clearly between the two APIs' pictures: drivers may
# round differently, and a phone's GPU may work fragments at lower precision.
API_TOLERANCE = 0.01
# The kept pictures each screen is held to, and the share of their pixels that may differ clearly
# (a blink of the HUD, a particle drawn a frame apart).
REFERENCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "references")
REFERENCE_SCALE = 4
REFERENCE_TOLERANCE = 0.02


def read_png(path):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG (what the game writes)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"{path}: unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def difference(a, b):
    """Share of sampled pixels that differ clearly between two screenshots."""
    _, h, ca, ra = a
    _, _, cb, rb = b
    changed = total = 0
    for y in range(0, h, 8):
        for x in range(0, len(ra[y]) // ca, 8):
            pa = ra[y][x * ca:x * ca + 3]
            pb = rb[y][x * cb:x * cb + 3]
            total += 1
            changed += sum(abs(p - q) for p, q in zip(pa, pb)) > 30
    return changed / total


def largest_difference(a, b):
    """The largest difference of one colour channel between two screenshots, over every pixel."""
    most = 0
    for ra, rb in zip(a[3], b[3]):
        for c in range(3):
            most = max(most, max(abs(p - q) for p, q in zip(ra[c::a[2]], rb[c::b[2]])))
    return most


def reduced(shot):
    """The picture at a quarter of its size each way, each pixel the mean of a 4 x 4 block."""
    width, height, channels, rows = shot
    s = REFERENCE_SCALE
    out = []
    for y in range(0, height - s + 1, s):
        line = bytearray()
        block = rows[y:y + s]
        for x in range(0, width - s + 1, s):
            for c in range(3):
                total = sum(row[(x + dx) * channels + c] for row in block for dx in range(s))
                line.append(total // (s * s))
        out.append(bytes(line))
    return width // s, height // s, 3, out


def write_png(path, picture):
    """An 8-bit RGB PNG of `picture` (width, height, 3, rows)."""
    width, height, _, rows = picture

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def share_unlike(a, b):
    """Share of every pixel that differs clearly between two pictures of one size."""
    changed = 0
    for ra, rb in zip(a[3], b[3]):
        for x in range(0, len(ra), 3):
            changed += abs(ra[x] - rb[x]) + abs(ra[x + 1] - rb[x + 1]) + abs(ra[x + 2] - rb[x + 2]) > 30
    return changed / (a[0] * a[1])


def check_references(shots, renew):
    """Holds each picture to its kept reference, or with `renew` keeps the pictures as the new
    references."""
    os.makedirs(REFERENCES, exist_ok=True)
    for name, shot in shots.items():
        small = reduced(shot)
        path = os.path.join(REFERENCES, f"{name}.png")
        if renew:
            write_png(path, small)
            print(f"{name}: reference renewed ({path})")
            continue
        assert os.path.exists(path), (f"{name} has no reference picture; renew them with "
                                      "--renew and look at them")
        kept = read_png(path)
        assert (kept[0], kept[1]) == (small[0], small[1]), f"{name}'s reference is not {small[0]} x {small[1]}"
        share = share_unlike(small, kept)
        print(f"{name}: {share:.4f} of the screen differs clearly from its reference")
        assert share <= REFERENCE_TOLERANCE, (
            f"{name} does not look like its reference ({share:.4f} of it differs; if the screen "
            "changed on purpose, renew the references with --renew and look at them)")


def take(veltrap, out, name, script, at, api):
    """The picture `name` on `api`, read back; None when there is no display to take it on."""
    says, extra = APIS[api]
    with tempfile.TemporaryDirectory() as data:
        script_file = os.path.join(data, "script.txt")
        with open(script_file, "w") as f:
            f.write(script)
        png = os.path.join(out, f"{name}-{api}.png")
        done = subprocess.run([veltrap, "--gl", api, *SAME_GAME, *FULL_PICTURE, "--data-dir",
                               os.path.join(data, "d"), "--script", script_file, "--screenshot",
                               png, "--at", str(at)], capture_output=True, text=True,
                              timeout=180, env={**os.environ, **extra})
    if done.returncode != 0:
        print(done.stderr)
        if "no window" in done.stderr or "cannot open a window" in done.stderr:
            return None
        raise AssertionError(f"{name} on {api}: the game exited with {done.returncode}")
    for said in says:
        assert said in done.stderr, f"{name} on {api}: the log does not say '{said}'"
    complaints = [line for line in done.stderr.splitlines()
                  if line.startswith(("[W] render:", "[E] render:"))]
    assert not complaints, f"{name} on {api}: " + "; ".join(complaints)
    shot = read_png(png)
    assert (shot[0], shot[1]) == (540, 960), f"{name} on {api} is {shot[0]} x {shot[1]}"
    return shot


def main(veltrap, out, renew=False):
    os.makedirs(out, exist_ok=True)
    by_api = {api: {} for api in APIS}
    for name, (script, at) in SHOTS.items():
        for api, shots in by_api.items():
            shots[name] = take(veltrap, out, name, script, at, api)
            if shots[name] is None:
                print("screenshots: no display here; skipped")
                return 77
    for api, shots in by_api.items():
        print(f"--- {api}")
        check_finished(shots)
    for name in SHOTS:
        core, es3 = by_api["core"][name], by_api["es3"][name]
        share = difference(core, es3)
        print(f"{name}: core and es3 differ clearly in {share:.4f} of the screen, "
              f"by {largest_difference(core, es3)} at most in one channel")
        assert share <= API_TOLERANCE, f"{name} looks different on OpenGL ES 3.0 ({share:.4f})"
    check_references(by_api["core"], renew)
    return 0


def check_finished(shots):
    first = shots["first_step"]
    colours = {first[3][y][x:x + 3] for y in range(0, 960, 24) for x in range(0, 540 * 3, 72)}
    assert len(colours) > 40, "the first step shows too few colours to be a finished screen"
    for name in ("shattering", "super_shake", "settings_open", "success_screen", "fail_screen",
                 "shop_open", "achievements_open"):
        share = difference(first, shots[name])
        assert share > 0.002, f"{name} looks the same as the first step ({share:.4f})"
        print(f"{name}: {share:.3f} of the screen differs from the first step")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], "--renew" in sys.argv[3:]))
