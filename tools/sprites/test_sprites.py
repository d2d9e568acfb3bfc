"""Tests of the drawing and of the PNG files the sprite tool writes."""

import os
import tempfile
import unittest

import sprites
from draw import Picture, circle, read_png


class Drawing(unittest.TestCase):
    def test_a_shape_is_solid_inside_clear_outside_and_smooth_on_its_edge(self):
        p = Picture(20, 20)
        p.paint(circle(10, 10, 6), (1.0, 0.0, 0.0, 1.0))
        alpha = lambda x, y: p.pixels[(y * 20 + x) * 4 + 3]
        self.assertEqual(alpha(10, 10), 1.0)
        self.assertEqual(alpha(0, 0), 0.0)
        edge = [alpha(x, 10) for x in range(20)]
        self.assertTrue(any(0.0 < a < 1.0 for a in edge), edge)

    def test_transparent_pixels_take_the_colour_of_their_neighbours(self):
        p = Picture(8, 1)
        p.paint(circle(0, 0.5, 2.5), (0.2, 0.6, 1.0, 1.0))
        p.bleed()
        i = 4 * 4
        self.assertEqual(p.pixels[i + 3], 0.0)
        self.assertAlmostEqual(p.pixels[i + 2], 1.0)


class Files(unittest.TestCase):
    def test_a_written_picture_reads_back_pixel_for_pixel(self):
        p = Picture(5, 3)
        p.paint(circle(2, 1, 2), (0.5, 0.25, 1.0, 0.8))
        self.assertEqual(read_png(p.png()), (5, 3, p.rgba()))

    def test_the_check_passes_on_what_it_wrote_and_fails_on_a_changed_file(self):
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(sprites.main(["--assets", folder, "--only", "hud_step_todo"]), 0)
            self.assertEqual(
                sprites.main(["--assets", folder, "--only", "hud_step_todo", "--check"]), 0)
            path = os.path.join(folder, "Sprites", "hud_step_todo.png")
            with open(path, "wb") as f:
                f.write(Picture(64, 64).png())
            self.assertEqual(
                sprites.main(["--assets", folder, "--only", "hud_step_todo", "--check"]), 1)


if __name__ == "__main__":
    unittest.main()
