// The beam tables of the listing "result.d", written after the elastic
// solve and after the static analysis: per beam node its x, y and rotation
// values, then per beam its axial strain and curvature with its axial force
// and moment at the beam centre. The elastic listing shows displacements and
// strains, the static one velocities and strain rates.
#pragma once
#include "core/farray.hpp"
#include "io/units.hpp"

namespace geo {

enum class BeamValues { displacement, velocity };

// What the tables list.
struct BeamTables {
    BeamValues kind;
    const FArray1<double>& d;       // by total degree of freedom: beam node j at ntdof + 3j - 2 .. ntdof + 3j
    int ntdof;                      // degrees of freedom of the ground nodes
    int nbnode;                     // beam nodes
    const FArray2<double>& strain;  // nbeam x 2: axial strain and curvature (or their rates)
    const FArray2<double>& force;   // nbeam x 2: axial force and moment
};

void write_beam_tables(rec::Unit& out, const BeamTables& t);

}  // namespace geo
