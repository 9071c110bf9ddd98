// Rigid-plastic stress state at an element centre: strain rates, stresses,
// the out-of-plane stress, I1 and J2. One routine for every caller (element
// update, result listing, deformation step, dynamic step close) so that they
// all report the same state for the same fields.
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"
#include "material/plastic_matrix.hpp"

namespace geo {

struct CentreStress {
    double eps[3];   // ex, ey, gxy
    double sig[3];   // sx, sy, txy
    double sz = 0;   // out-of-plane stress
    double i1 = 0;   // sx + sy + sz
    double j2 = 0;   // 0.5 (sx'^2 + sy'^2 + sz'^2) + txy^2
};

// Iterations allowed to the "High order" out-of-plane fixed point before the
// last iterate is taken (with a warning from the caller).
inline constexpr int kSzIterationCap = 10000;

// Out-of-plane stress of a plane-strain rigid-plastic element with alpha (or
// "High order" a) = a, from the in-plane normal stresses. Drucker-Prager
// (yield = 1): sz = (sx + sy)/2 - 3a sqrt((sy - sx)^2 / (4 (1 - 3a^2))).
// "High order" (yield = 2, n = hon): for n = 1, sz = (sx + sy)/2 - 1.5a;
// otherwise x is the fixed point of x = d^2/4 + 0.75 (a/n)^2 x^(2 - 2n),
// d = sy - sx, iterated from 0 at least twice until the change is below
// nlconv percent of the new iterate (equal iterates count as converged), and
// sz = (sx + sy)/2 - 1.5a / (n x^(n-1)). `capped` is set when the fixed point
// did not settle within kSzIterationCap iterations.
double out_of_plane_stress(int yield, double sx, double sy, double a, double hon, double nlconv, bool& capped);

// State of element e at its centre: D = D1 + D2 of the element velocities
// gathered from `vel` (by equation, through lm), strain rates from the
// total-dof vector `u` (x of node n at 2n-1, y at 2n, through the element's
// node numbers), stresses D eps, sz with a = phid of the material (undivided),
// I1 and J2. A degenerate element stops the run in jacob on `out`.
void plastic_centre_state(const PlasticInputs& in, int e, const FArray1<double>& vel, const FArray1<double>& u,
                          rec::Unit& out, CentreStress& cs, bool& capped);

// The console warning that the "High order" fixed point reached its cap,
// given once per analysis (`warned` remembers it).
void warn_sz_cap(bool& warned, rec::Units& units);

// J2 of a stress state with out-of-plane stress sz.
double stress_j2(const double sig[3], double sz, double& i1);

}  // namespace geo
