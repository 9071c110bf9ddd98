/*
 * Finds any free degree of freedom that no element couples, and stops the run on it. A 1-based
 * flag array is first marked with every dof that quadrilaterals, beams, joint elements and
 * edge-resistance pairs touch. Continuum node n owns dofs 2n-1 and 2n; beam node n > npm owns
 * three dofs ending at 2 npm + 3 (n - npm). Then every node and beam-node dof with nld != 0 is
 * checked in order against the flags.
 */
#include "model/free_nodes.hpp"

#include <string>
#include <vector>

#include "core/stop.hpp"

namespace geo {

void check_free_nodes_are_held(const Model& m) {
    const Counts& c = m.c;
    const Controls& ctl = m.ctl;
    const int npm = c.npm;
    const long ndof = 2L * npm + 3L * c.nbnode;
    // Slot 0 is unused, so dofs index directly; a negative ndof gives just that slot.
    std::vector<char> held(static_cast<std::size_t>(ndof > 0 ? ndof : 0) + 1, 0);
    auto hold = [&](long dof) {
        // Dofs outside 1..ndof, such as those of node 0, are skipped so that nothing is written
        // past the array.
        if (dof >= 1 && dof <= ndof) held[static_cast<std::size_t>(dof)] = 1;
    };
    // The total degrees of freedom each kind of element couples, as the
    // equation numbering maps them.
    if (!ctl.beam_only())
        for (int e = 1; e <= c.nem; ++e)
            for (int k = 1; k <= 4; ++k) {
                const long n = m.ie(e, k);
                hold(2 * n - 1);
                hold(2 * n);
            }
    if (ctl.beams())
        for (int b = 1; b <= c.nbeam; ++b)
            for (int i = 2; i <= 3; ++i) {
                // Example: with npm = 10, beam node 12 gives q = 26, which holds x, y and rotation
                // at 24, 25 and 26.
                const long q = 2L * npm + 3L * (m.lbeam(b, i) - npm);
                hold(q - 2);
                hold(q - 1);
                hold(q);
            }
    // Joint and edge-resistance nodes: x and y; on a beam node when the beams
    // are coupled to the continuum (icon(8) = 2).
    auto hold_xy = [&](long n) {
        // A joint or edge pair holds a beam node's x and y but never its rotation.
        if (ctl.beam_strength_constant() && n > npm) {
            const long q = 2L * npm + 3L * (n - npm);
            hold(q - 2);
            hold(q - 1);
        } else {
            hold(2 * n - 1);
            hold(2 * n);
        }
    };
    if (ctl.joints())
        for (int k = 1; k <= c.ndm; ++k)
            for (int j = 1; j <= 4; ++j) hold_xy(m.ldis(k, j));
    if (ctl.edge_resistance())
        for (int k = 1; k <= c.njm; ++k)
            for (int j = 1; j <= 2; ++j) hold_xy(m.ljnt(k, j));

    auto fail = [&](const std::string& node, const char* dir) {
        input_error("\"2dyouso.dat\": " + node + " has a free " + dir +
                    " direction but belongs to no element, beam, joint element or edge-resistance pair, so "
                    "nothing holds it (the system would be singular there): connect it or constrain it");
    };
    static const char* const kXY[2] = {"x", "y"};
    static const char* const kXYR[3] = {"x", "y", "rotation"};
    for (long n = 1; n <= npm; ++n)
        for (int d = 0; d < 2; ++d) {
            const long dof = 2 * n - 1 + d;
            // The first unheld free direction found stops the run.
            if (m.nld(dof) != 0 && !held[static_cast<std::size_t>(dof)]) fail("node " + std::to_string(n), kXY[d]);
        }
    for (long b = 1; b <= c.nbnode; ++b)
        for (int d = 0; d < 3; ++d) {
            // Beam node b is node npm + b: with npm = 10 and b = 2, d = 0..2 gives 24..26,
            // matching the numbering above.
            const long dof = 2L * npm + 3 * b - 2 + d;
            if (m.nld(dof) != 0 && !held[static_cast<std::size_t>(dof)])
                fail("beam node " + std::to_string(npm + b), kXYR[d]);
        }
}

}  // namespace geo
