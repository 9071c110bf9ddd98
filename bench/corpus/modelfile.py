"""Reading and editing the model file "2dyouso.dat" at its fixed columns.

The program reads every record by column (I5, F10.x, ...), so an edit must
put a value exactly into its field and leave every other column alone. A
ModelFile holds the records as lines and knows where the blocks that the
corpus edits begin: the header, the output-step list, the three
analysis-condition records, "MAIN PARAMETER", "Deformation information",
the strength-down table, the output lists, the materials and the nodes.
"""

# "MAIN PARAMETER": echo label -> (first column, width)
MAIN_FIELDS = {
    "Kasoku coefficient": (1, 10),
    "Norm of strain rate": (11, 10),
    "Safety factor rate": (21, 10),
    "Norm of discon line": (31, 10),
    "Penalty": (41, 10),
    "Non-linear converge": (51, 10),
    "Inclination": (61, 10),
    "High order coe. n": (71, 10),
}
# "Deformation information": label -> (first column, width)
DEFORMATION_FIELDS = {
    "Time change": (1, 10),
    "End time": (11, 10),
    "Force dot": (21, 10),
    "Wilson-shita": (31, 10),
    "Coordinate converge": (41, 10),
    "Allow dis max value": (51, 10),
}
# material record: label -> (first column, width)
MATERIAL_FIELDS = {
    "E": (7, 15),
    "poi": (22, 15),
    "phi": (37, 10),
    "phid": (47, 10),
    "c": (57, 15),
    "gamma": (72, 10),
}


def real(value, width, decimals=4):
    """A real number in a field of `width` columns: with a decimal point (a
    real field without one takes its last digits as decimals) and a leading
    blank; at least `decimals` decimals, more where the value needs them, and
    the exponent form where the fixed one cannot hold the value."""
    for d in range(decimals, width):
        text = f"{value:.{d}f}"
        if len(text) > width - 1:
            break
        if float(text) == value or abs(float(text) - value) <= 1e-12 * abs(value):
            return text.rjust(width)
    best = None
    for form in ("f", "E"):
        for d in range(width, 0, -1):
            text = f"{value:.{d}{form}}"
            if len(text) <= width - 1:
                error = abs(float(text) - value)
                if best is None or error < best[0]:
                    best = (error, text)
                break
    if best is None:
        raise ValueError(f"{value} does not fit {width} columns")
    return best[1].rjust(width)


def integer(value, width):
    text = f"{int(value):{width}d}"
    if len(text) > width:
        raise ValueError(f"{value} does not fit {width} columns")
    return text


def put(line, first, width, text):
    """The record `line` with columns first .. first + width - 1 replaced."""
    assert len(text) == width, (text, width)
    line = line.ljust(first - 1 + width)
    return line[:first - 1] + text + line[first - 1 + width:]


def field(line, first, width):
    return line[first - 1:first - 1 + width]


def read_real(text):
    text = text.strip()
    return float(text) if text else 0.0


def read_int(text):
    text = text.strip()
    return int(text) if text else 0


class ModelFile:
    """One model file, its records as a list of lines."""

    def __init__(self, text):
        self.lines = text.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self._locate()

    @classmethod
    def read(cls, path):
        with open(path, encoding="latin-1") as f:
            return cls(f.read())

    def write(self, path):
        with open(path, "w", encoding="latin-1") as f:
            f.write("\n".join(line.rstrip() for line in self.lines) + "\n")

    # --- where the blocks are ---------------------------------------------

    def _elist_end(self, i):
        """Index of the record after the E-terminated list starting at i."""
        while not self.lines[i].startswith("E"):
            i += 1
        return i + 1

    def _locate(self):
        i = self._elist_end(6)                  # the output-step list
        self.cond = i                           # three analysis-condition records
        self.main = i + 3
        self.deformation = i + 4
        i += 6                                  # past the segmentation record
        self.strength_down = i
        if self.count("nmat") > 0:
            i = self._elist_end(i)
        self.output_lists = i
        i += self.count("nonode") + self.count("noelem")
        if self.word(14) != 0:
            i += self.count("nosd")
        self.solver = i
        self.materials = i + 1
        self.elements = self._elist_end(self.materials)
        self.nodes = self._elist_end(self.elements)
        self.constraints = self._elist_end(self.nodes)

    # --- header -------------------------------------------------------------

    HEADER = {"npm": (0, 1), "nem": (0, 6), "nbm": (0, 11), "nmat": (0, 16),
              "nseg1": (0, 21), "nseg2": (0, 26), "nbph": (4, 1), "nonode": (5, 1),
              "noelem": (5, 6), "nosd": (5, 11)}

    def count(self, name):
        if name == "nstep":
            return read_int(field(self.lines[4], 6, 10))
        rec, col = self.HEADER[name]
        return read_int(field(self.lines[rec], col, 5))

    def set_count(self, name, value):
        if name == "nstep":
            self.lines[4] = put(self.lines[4], 6, 10, integer(value, 10))
            return
        rec, col = self.HEADER[name]
        self.lines[rec] = put(self.lines[rec], col, 5, integer(value, 5))

    # --- analysis conditions, parameters ------------------------------------

    def word(self, k):
        """Analysis-condition word k (1 to 30)."""
        rec = self.cond + (k - 1) // 10
        return read_int(field(self.lines[rec], 1 + 5 * ((k - 1) % 10), 5))

    def set_word(self, k, value):
        rec = self.cond + (k - 1) // 10
        self.lines[rec] = put(self.lines[rec], 1 + 5 * ((k - 1) % 10), 5, integer(value, 5))

    def main_value(self, name):
        first, width = MAIN_FIELDS[name]
        return read_real(field(self.lines[self.main], first, width))

    def set_main(self, name, value):
        first, width = MAIN_FIELDS[name]
        self.lines[self.main] = put(self.lines[self.main], first, width, real(value, width))

    def deformation_value(self, name):
        first, width = DEFORMATION_FIELDS[name]
        return read_real(field(self.lines[self.deformation], first, width))

    def set_deformation(self, name, value):
        first, width = DEFORMATION_FIELDS[name]
        self.lines[self.deformation] = put(self.lines[self.deformation], first, width,
                                           real(value, width))

    def set_steps(self, steps, listed, end_time=None):
        """`steps` time steps, results listed at the steps in `listed`, and
        "End time" half a step short of the last step (or `end_time`)."""
        old_end = self._elist_end(6)
        records = [" " + integer(s, 9) for s in listed]
        records[-1] = "E" + records[-1][1:]
        self.lines[6:old_end] = records
        self.set_count("nstep", steps)
        self._locate()
        if end_time is None:
            end_time = (steps - 0.5) * self.deformation_value("Time change")
        self.set_deformation("End time", end_time)

    # --- solver parameters --------------------------------------------------------

    def set_solver(self, k, value):
        """Field k (1 to 13, I3) of the solver parameter record; field 13 is
        the matrix type, 2 (positive definite) or -2 (indefinite)."""
        self.lines[self.solver] = put(self.lines[self.solver], 3 * k - 2, 3, integer(value, 3))

    # --- strength-down table --------------------------------------------------

    def set_strength_down(self, material, kind, a, b, c, residual):
        """The record of `material` and `kind` (1 friction angle, 2 potential
        angle, 3 cohesion): coefficients a, b, c and the residual value."""
        for i in range(self.strength_down, self._elist_end(self.strength_down)):
            line = self.lines[i]
            if read_int(field(line, 2, 5)) == material and read_int(field(line, 7, 3)) == kind:
                for n, v in enumerate((a, b, c, residual)):
                    line = put(line, 10 + 20 * n, 20, f"{v:20.10f}")
                self.lines[i] = line
                return
        raise KeyError(f"no strength-down record for material {material}, kind {kind}")

    # --- output lists -----------------------------------------------------------

    def set_output_nodes(self, nodes, elements=None):
        """The history-file lists (the strength-down elements stay)."""
        old_nodes, old_elems = self.count("nonode"), self.count("noelem")
        if elements is None:
            elements = [read_int(self.lines[self.output_lists + old_nodes + k])
                        for k in range(old_elems)]
        start = self.output_lists
        self.lines[start:start + old_nodes + old_elems] = (
            [integer(n, 5) for n in nodes] + [integer(e, 5) for e in elements])
        self.set_count("nonode", len(nodes))
        self.set_count("noelem", len(elements))
        self._locate()

    # --- materials and nodes ------------------------------------------------------

    def _material_line(self, material):
        for i in range(self.materials, self.elements):
            if read_int(field(self.lines[i], 2, 5)) == material:
                return i
        raise KeyError(f"no material {material}")

    def material(self, material, name):
        first, width = MATERIAL_FIELDS[name]
        return read_real(field(self.lines[self._material_line(material)], first, width))

    def set_material(self, material, name, value):
        i = self._material_line(material)
        first, width = MATERIAL_FIELDS[name]
        self.lines[i] = put(self.lines[i], first, width, real(value, width))

    def node_coordinates(self):
        """{node: (x, y)} of the continuum nodes."""
        out = {}
        for i in range(self.nodes, self.constraints):
            line = self.lines[i]
            out[read_int(field(line, 2, 5))] = (read_real(field(line, 7, 15)),
                                                 read_real(field(line, 22, 15)))
        return out

    def after_constraints(self):
        """Index of the record after the velocity-constraint list."""
        return self._elist_end(self.constraints)
