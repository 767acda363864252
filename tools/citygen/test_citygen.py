"""Tests of the content tool: the rounded lines it lays routes on, and what it says of a
designer's mistakes in levels.txt. Run: python3 tools/citygen/test_citygen.py"""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from citygen import levels  # noqa: E402
from citygen import world as W  # noqa: E402
from citygen.geometry import Arc, Path, PathError, V, from_yaw  # noqa: E402

HANDMADE = {"markers": [], "city_stop/passenger": [], "city_stop/stooop": []}


class RoundedLines(unittest.TestCase):
    def test_a_corner_becomes_an_arc_tangent_to_both_legs(self):
        p = Path([V(0, 0), V(0, 50), V(50, 50)], [0, 10, 0])
        self.assertEqual([type(pc).__name__ for pc in p.pieces], ["Line", "Arc", "Line"])
        arc = p.pieces[1]
        self.assertAlmostEqual(arc.length(), math.pi / 2 * 10, places=6)
        self.assertAlmostEqual(p.length, 40 + math.pi * 5 + 40, places=6)
        # The arc's middle lies on the circle, the turn is to the right (negative curvature).
        q, d, k = p.at(40 + arc.length() / 2)
        self.assertAlmostEqual((q - arc.centre).length(), 10, places=6)
        self.assertAlmostEqual(k, -0.1, places=6)
        end, heading, _ = p.at(p.length)
        self.assertAlmostEqual(heading.x, 1, places=6)

    def test_a_corner_too_tight_for_its_legs_names_them(self):
        with self.assertRaises(PathError) as e:
            Path([V(0, 0), V(0, 12), V(12, 12), V(12, 0)], [0, 10, 10, 0], ["a", "b", "c", "d"])
        self.assertIn("between b and c", str(e.exception))

    def test_nearest_point_on_an_arc(self):
        p = Path([V(0, 0), V(0, 50), V(-50, 50)], [0, 20, 0])
        s, d = p.project(V(-2, 48))
        q, _, _ = p.at(s)
        self.assertLess(abs(d - (q - V(-2, 48)).length()), 1e-9)
        self.assertTrue(30 < s < 30 + math.pi * 10)

    def test_an_offset_line_keeps_parallel_round_both_kinds_of_turn(self):
        pts, radii = [V(0, 0), V(0, 100), V(100, 100), V(100, 200)], [0, 20, 20, 0]
        out, rr = levels.offset_line(pts, radii, 2.5)
        self.assertEqual(rr[1:3], [17.5, 22.5])  # right turn inside, left turn outside
        centre, lane = Path(pts, radii), Path(out, rr)
        for s in (10, 60, 95, 130, 180):
            q, _, _ = lane.at(s)
            _, dist = centre.project(q)
            self.assertAlmostEqual(dist, 2.5, places=3)


class DesignersMistakes(unittest.TestCase):
    def parse(self, text):
        full = "".join(f"pk {k}\nhandmade\n" for k in range(1, 11) if f"pk {k}\n" not in text)
        full += "".join(f"pr {k}\nhandmade\n" for k in range(1, 11) if f"pr {k}\n" not in text)
        return levels.parse(text + full, "levels.txt")

    def build_pk(self, text, number):
        plan = self.parse(text)[("pk", number)]
        return levels.pk_container(plan, f"levels.txt:{plan.line}")

    def test_an_unknown_keyword_names_the_line_and_the_known_ones(self):
        with self.assertRaises(levels.LevelError) as e:
            self.parse("pk 2\nroute B1 B2\nstpo B1-B2 100\n")
        self.assertIn("levels.txt:3", str(e.exception))
        self.assertIn("'stpo'", str(e.exception))
        self.assertIn("stop", str(e.exception))

    def test_every_level_must_be_described(self):
        with self.assertRaises(levels.LevelError) as e:
            levels.parse("pk 1\nhandmade\n", "levels.txt")
        self.assertIn("pk 2 is not described", str(e.exception))

    def test_a_point_must_read_x_comma_z(self):
        with self.assertRaises(levels.LevelError) as e:
            self.parse("pk 10\nroad 0,0 10;20\n")
        self.assertIn("'10;20'", str(e.exception))

    def test_a_route_keeps_to_the_streets_it_may_drive(self):
        cases = [
            ("route B1 C2\n", "no street from B1 to C2"),
            ("route C2 B2 B1 C1 B1\n", "turns back at C1"),
            # Through another level's plaza (barrier 2's street) on level 9.
            ("route B2 B3 C3\n", "toll plaza 2"),
            ("route C2 D2 D3\n", "level 1's traffic street"),
            # Level 9's own plaza is on C2-B2: a route without it cannot open its barrier.
            ("route B1 C1 D1\n", "must drive C2-B2"),
        ]
        for route, says in cases:
            with self.subTest(route=route), self.assertRaises(levels.LevelError) as e:
                self.build_pk("pk 9\n" + route + "start 40\nstop B1-C1 100\nend 100\n", 9)
            self.assertIn(says, str(e.exception))

    def test_the_passenger_stop_stands_on_a_straight(self):
        with self.assertRaises(levels.LevelError) as e:
            self.build_pk("pk 9\nroute C2 B2 B1 C1\nstart 40\nstop B2-B1 3\nend 150\n", 9)
        self.assertIn("straight", str(e.exception))

    def test_a_good_route_gives_its_volumes(self):
        container, line, markers, extras = self.build_pk(
            "pk 9\nroute C2 B2 B1 C1\nstart 40\nstop B2-B1 120\nend 150\n", 9)
        tags = set()

        def walk(o):
            tags.add(o.get("tag"))
            for c in o.get("children", []):
                walk(c)
        walk(container)
        for tag in ("toolcube", "start_parking", "pbus", "arrive", "turnleft", "arrow"):
            self.assertIn(tag, tags)
        self.assertIn("pk_sp9", markers)
        self.assertFalse(container["active"])


class ParkingLevels(unittest.TestCase):
    def test_cones_keep_the_clearance_from_the_sweep(self):
        text = "pr 5\npath -60,-95 -60,-60/14 -10,-60/14 -10,-10\nclearance 0.8\n"
        full = text + "".join(f"pk {k}\nhandmade\n" for k in range(1, 11))
        full += "".join(f"pr {k}\nhandmade\n" for k in range(1, 11) if k != 5)
        plan = levels.parse(full, "levels.txt")[("pr", 5)]
        container, line, _ = levels.pr_container(plan, "levels.txt:1")
        cones = next(c for c in container["children"] if c["name"] == "cones")["children"]
        self.assertGreater(len(cones), 20)
        from citygen.geometry import point_polygon_distance
        for cone in cones:
            p = V(cone["position"][0], cone["position"][2])
            gap = min(point_polygon_distance(p, levels._bus_rect(line, s))
                      for s in levels._frange(0, line.path.length, 0.5)) - 0.3
            self.assertGreaterEqual(gap, 0.8 - 2e-3)  # positions are written to the millimetre


class Props(unittest.TestCase):
    """The city's props are models standing where their stand-ins stood; what the game moves
    or looks up keeps its name and place."""

    @classmethod
    def setUpClass(cls):
        import json
        from citygen import city
        from citygen.dress import dress
        here = os.path.dirname(os.path.abspath(__file__))
        root = os.path.dirname(os.path.dirname(here))
        with open(os.path.join(root, "content", "scenes", "gameplay_road.json")) as f:
            W.use_crossing_from(json.load(f)["objects"])
        with open(os.path.join(here, "handmade_level1.json")) as f:
            handmade = json.load(f)
        cls.roots = {o["name"]: o for o in dress(city.build(handmade))}
        cls.lamp_reach = city.LAMP_REACH

    @staticmethod
    def _walk(o):
        yield o
        for c in o.get("children", []):
            yield from Props._walk(c)

    @staticmethod
    def _mesh(o):
        return next((c for c in o.get("components", []) if c.get("type") == "Mesh"), None)

    def test_every_plaza_has_booths_a_canopy_and_its_barrier(self):
        plazas = [o for o in self.roots["road_toll"]["children"] if o["name"].startswith("plaza")]
        self.assertEqual(len(plazas), len(W.PLAZAS))
        for plaza in plazas:
            with self.subTest(plaza["name"]):
                kids = {c["name"]: c for c in plaza["children"]}
                for side in ("booth_left", "booth_right"):
                    self.assertEqual(self._mesh(kids[side])["model"], "toll_booth")
                    self.assertNotIn("scale", kids[side])
                half = kids["booth_right"]["position"][0]
                self.assertAlmostEqual(-kids["booth_left"]["position"][0], half)
                roof = kids["roof"]
                self.assertEqual(self._mesh(roof)["model"], "toll_canopy")
                # The canopy's columns stand beside the booths, however wide the plaza.
                self.assertAlmostEqual(roof.get("scale", [1])[0] * 7.4, half, places=2)
                barrier = kids["barrier"]
                self.assertEqual([c["type"] for c in barrier["components"]], ["Animator"])
                arm = next(c for c in barrier["children"] if c["name"] == "arm")
                self.assertEqual(self._mesh(arm)["model"], "barrier_arm")
                self.assertEqual(kids["barrier_post"]["position"][0], barrier["position"][0])

    def test_no_stand_in_is_left_for_trees_lamps_and_booths(self):
        for name in ("m_env", "new_env", "parking_m", "road_toll"):
            for o in self._walk(self.roots[name]):
                m = self._mesh(o)
                if m and (o["name"].endswith(("_trunk", "_crown", "_post", "_head")) or
                          o["name"].startswith("booth") or o["name"] in ("roof", "arm")):
                    self.assertEqual(m["shape"], "model", f"{name}: {o['name']}")

    def test_a_lamp_head_hangs_out_along_its_arm_over_the_road(self):
        for env in ("m_env", "new_env"):
            lamps = {o["name"]: o for o in next(c for c in self.roots[env]["children"]
                                                if c["name"] == "lamps")["children"]}
            posts = [n for n in lamps if n.endswith("_post")]
            self.assertGreater(len(posts), 50)
            for n in posts:
                post, head = lamps[n], lamps[n[:-5] + "_head"]
                p, h = post["position"], head["position"]
                yaw = post.get("rotation", [0, 0, 0])[1]
                self.assertEqual(head.get("rotation", [0, 0, 0])[1], yaw)
                out = V(h[0] - p[0], h[2] - p[2])
                self.assertAlmostEqual(out.length(), self.lamp_reach, places=2)
                self.assertGreater(out.norm().dot(from_yaw(yaw)), 0.999)
                # Towards the street: the head is nearer the nearest centre line than its post.
                def gap(x, z):
                    return min(abs(W.Frame(a, b).right.dot(V(x, z) - W.Frame(a, b).start))
                               for a, b in W.STREETS
                               if -1 <= W.Frame(a, b).dir.dot(V(x, z) - W.Frame(a, b).start)
                               <= W.Frame(a, b).length + 1)
                self.assertLess(gap(h[0], h[2]), gap(p[0], p[2]))
            if env == "new_env":
                self.assertTrue(all(any(c["type"] == "Light" for c in lamps[n[:-5] + "_head"]["components"])
                                    for n in posts))


if __name__ == "__main__":
    unittest.main()
