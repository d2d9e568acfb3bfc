"""The game installed as a desktop expects it, and played from there.

    python3 install_test.py BUILD_DIR CMAKE CPACK

Installs the build (stripped) into a fresh prefix, checks that the program, its assets, the
menu entry and its icon are where a Linux desktop looks for them, runs the installed program
headless for three game seconds from a folder far from the source tree and checks that it took
its assets from the prefix and put up the stage. Then CPack makes the .deb from the same rules,
and the package must hold the same files under /usr with the libraries and the font as
dependencies.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

FILES = [
    "bin/veltrap",
    "share/applications/veltrap.desktop",
    "share/icons/hicolor/256x256/apps/veltrap.png",
    "share/veltrap/assets/Scenes/Main.scene.json",
    "share/veltrap/assets/Config/gun.json",
    "share/veltrap/assets/Audio/bu1.wav",
    "share/veltrap/assets/Sprites/hud_btn_shoot.png",
]


def desktop_entry(path):
    """The keys of a .desktop file's [Desktop Entry] group."""
    keys, group = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif "=" in line and group == "[Desktop Entry]":
                key, value = line.split("=", 1)
                keys[key] = value
    return keys


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", head[16:24])


def check_installed(prefix):
    for relative in FILES:
        assert os.path.isfile(os.path.join(prefix, relative)), f"{relative} is not installed"
    assert os.access(os.path.join(prefix, "bin/veltrap"), os.X_OK)
    entry = desktop_entry(os.path.join(prefix, "share/applications/veltrap.desktop"))
    for key, value in {"Type": "Application", "Exec": "veltrap", "Icon": "veltrap",
                       "Terminal": "false"}.items():
        assert entry.get(key) == value, f"the menu entry's {key} is {entry.get(key)!r}"
    assert "Game" in entry.get("Categories", "").split(";"), "the menu entry is no game"
    assert png_size(os.path.join(prefix, FILES[2])) == (256, 256), "the icon is not 256 x 256"


def play_installed(prefix, work):
    trace = os.path.join(work, "trace.jsonl")
    done = subprocess.run([os.path.join(prefix, "bin/veltrap"), "--headless", "--seconds", "3",
                           "--data-dir", os.path.join(work, "data"), "--trace", trace],
                          cwd=work, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assets = os.path.join(prefix, "share/veltrap/assets")
    assert f"assets from '{assets}'" in done.stderr, "the installed program took other assets:\n" \
        + "\n".join(line for line in done.stderr.splitlines() if "assets" in line)
    errors = [line for line in done.stderr.splitlines() if line.startswith("[E]")]
    assert not errors, "\n".join(errors)
    with open(trace) as f:
        lines = [json.loads(line) for line in f]
    assert any("strategy" in line for line in lines), "no stage was put up"
    assert lines[-1].get("record", {}).get("level") == 1, lines[-1]


def check_package(build, cpack, work):
    out = os.path.join(work, "package")
    done = subprocess.run([cpack, "-G", "DEB", "-B", out], cwd=build, capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    assert len(debs) == 1, f"cpack made {debs}"
    deb = os.path.join(out, debs[0])
    listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True,
                             check=True).stdout
    held = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
    for relative in FILES:
        assert "/usr/" + relative in held, f"the package has no /usr/{relative}"
    depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True,
                             text=True, check=True).stdout
    for needed in ("libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libbullet", "fonts-dejavu-core"):
        assert needed in depends, f"the package does not depend on {needed}: {depends}"
    print(f"{debs[0]}: {os.path.getsize(deb)} bytes")


def main(build, cmake, cpack):
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        subprocess.run([cmake, "--install", build, "--prefix", prefix, "--strip"], check=True,
                       stdout=subprocess.DEVNULL)
        check_installed(prefix)
        play_installed(prefix, work)
        check_package(build, cpack, work)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
