"""The sliding block: a stiff block on a thin seam on a fixed base, shaken
by an earthquake table (the model of examples/newmark, parametrised).

The block (material 1) has a cohesion of 1000 kPa and never yields; the
seam (material 2, one element row) has the strength under study and no
weight of its own. Under a horizontal coefficient kh the block slides once
kh exceeds its yield acceleration

    ky = (c B + W tan(phi)) / m,   W = gamma B H,  m = W / 9.8,

(a frictional seam dilates as it shears and lifts the block, which is where
the W tan(phi) comes from). Units: kN, m, t, s.
"""
import math

from modelfile import integer, real

GRAVITY = 9.8  # the program's unit weight / density


class Block:
    """A sliding-block model; every argument has the value of examples/newmark."""

    def __init__(self, width=2.0, height=1.0, seam=0.5, nx=4, ny=2, c=2.0, phi=0.0,
                 gamma=19.6, analysis=-5, dt=0.01, steps=120, every=10, theta=1.0,
                 kasoku=0.5, rate=0.5, normsr=1e-3, tolerance=0.01, coordinate=0.01,
                 allow=100.0, penalty=1e6, water=None):
        self.__dict__.update(locals())
        del self.__dict__["self"]

    def mass(self):
        return self.gamma * self.width * self.height / GRAVITY

    def yield_acceleration(self):
        weight = self.gamma * self.width * self.height
        return (self.c * self.width + weight * math.tan(math.radians(self.phi))) / self.mass()

    def node(self, i, j):
        return j * (self.nx + 1) + i + 1

    def text(self):
        nx, ny = self.nx, self.ny
        nodes = (nx + 1) * (ny + 2)
        elements = nx * (ny + 1)
        listed = list(range(self.every, self.steps + 1, self.every))
        if not listed or listed[-1] != self.steps:
            listed.append(self.steps)
        listed = [1] + [s for s in listed if s != 1]
        out = [integer(nodes, 5) + integer(elements, 5) + integer(2 * (nx + 1), 5)
               + integer(2, 5) + integer(0, 5) + integer(0, 5),
               "    0    0", "    0    0", "    0    0    0    0    0",
               "    0" + integer(self.steps + 1, 10),
               "    2    1    0"]
        out += [" " + integer(s, 9) for s in listed[:-1]] + ["E" + integer(listed[-1], 9)]
        out += [integer(self.analysis, 5) + "    1    1    0    0" + integer(1 if self.water else 0, 5)
                + "    0" * 4,
                "    0    1" + "    0" * 8, "    0" * 10]
        out.append(real(self.kasoku, 10) + real(self.normsr, 10) + real(self.rate, 10)
                   + real(1e-6, 10) + real(self.penalty, 10) + real(self.tolerance, 10)
                   + real(0.0, 10) + real(2.0, 10) + integer(2, 5))
        out.append(real(self.dt, 10) + real((self.steps - 0.5) * self.dt, 10) + real(0.0, 10)
                   + real(self.theta, 10) + real(self.coordinate, 10) + real(self.allow, 10))
        out.append("       0.0         0")
        table = [(1, (0.0, 0.0, 1000.0)), (2, (self.phi, self.phi, self.c))]
        rows = []
        for material, values in table:
            for kind, a in enumerate(values, 1):
                rows.append(" " + integer(material, 5) + integer(kind, 3) + f"{a:20.10f}"
                            + f"{0.0:20.10f}" * 3)
        rows[-1] = "E" + rows[-1][1:]
        out += rows
        out += [integer(self.node(nx, ny + 1), 5), integer(self.node(nx, 1), 5), integer(1, 5)]
        out.append("  1  0  0  0  0  0  2  8  0  0  1  1  2")
        for material, (phi, c, gamma) in ((1, (0.0, 1000.0, self.gamma)),
                                          (2, (self.phi, self.c, 0.0))):
            out.append((" " if material == 1 else "E") + integer(material, 5)
                       + real(20000.0, 15, 5) + real(0.3, 15, 5) + real(phi, 10, 5)
                       + real(phi, 10, 5) + real(c, 15, 5) + real(gamma, 10, 5))
        rows = []
        for j in range(ny + 1):
            for i in range(nx):
                e = j * nx + i + 1
                corners = (self.node(i, j), self.node(i + 1, j), self.node(i + 1, j + 1),
                           self.node(i, j + 1))
                rows.append(" " + integer(e, 5) + "".join(integer(n, 5) for n in corners)
                            + integer(2 if j == 0 else 1, 6))
        rows[-1] = "E" + rows[-1][1:]
        out += rows
        rows = []
        for j in range(ny + 2):
            y = 0.0 if j == 0 else self.seam + (j - 1) * self.height / ny
            for i in range(nx + 1):
                rows.append(" " + integer(self.node(i, j), 5) + real(i * self.width / nx, 15, 5)
                            + real(y, 15, 5))
        rows[-1] = "E" + rows[-1][1:]
        out += rows
        rows = [" " + integer(self.node(i, 0), 5) + "    1    1" for i in range(nx + 1)]
        rows[-1] = "E" + rows[-1][1:]
        out += rows
        if self.water is not None:
            # seepage block: no boundary heads, no rain; the default loamy soil
            # for both materials; hydrostatic heads below the water level
            soil = " 1.000E-05 1.000E-04 0.000E+00 4.300E-01 7.800E-02 3.600E+00 1.560E+00"
            out += ["    0" * 10, "   1.00000", "    1" + soil, "E   2" + soil,
                    real(self.water, 15, 5) + integer(1, 6)]
        return "\n".join(out) + "\n"

    def files(self):
        """The model file and, with ground water, the (empty) seepage side
        files that every run reading seepage data opens."""
        out = {"2dyouso.dat": self.text()}
        if self.water is not None:
            out.update({"in_rain.dat": "", "inial_ph.dat": "", "time_ph.dat": ""})
        return out


def table_text(values):
    """An earthquake table ("kh.dat", "kv.dat"): one F20.10 record per value."""
    return "".join(f"{v:20.10f}\n" for v in values)

