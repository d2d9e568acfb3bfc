"""Screenshots of the game in a real window (under Xvfb), checked to show a finished screen, on
OpenGL 3.3 core and on OpenGL ES 3.0.

    python3 screenshots.py VELTRAP OUT_DIR

Takes: the first step of level 1 with the HUD, a target in the middle of shattering, a super
shot's shake, the settings panel open, the success screen after level 1, the fail screen of a
second step with its countdown running, and the shop and the achievements screen opened from
the HUD's right buttons. Each must be written, be 540 x 960, and differ from the plain first
frame where it should (so a screen that renders nothing, or the same thing everywhere, fails).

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


def main(veltrap, out):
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
    sys.exit(main(sys.argv[1], sys.argv[2]))
