/*
 * Writes the beam part of the listing: a heading chosen by the kind of values, one row per beam
 * node with the three values stored after the ground degrees of freedom, then per beam its strain
 * pair and its force pair. Both beam loops run over the rows of the strain table, so the force
 * table needs at least as many rows.
 */
#include "elements/beam_tables.hpp"

namespace geo {

void write_beam_tables(rec::Unit& out, const BeamTables& t) {
    static const rec::Layout kDispHead("(/,3X,\"Beam displacement\")");
    static const rec::Layout kDispRule("(3X,\"-----------------\")");
    static const rec::Layout kVelHead("(/,3X,\"Beam velocity\")");
    static const rec::Layout kVelRule("(3X,\"-------------------\")");
    static const rec::Layout kNode("(3X,I5,3E16.8)");
    static const rec::Layout kSSHead("(/,3X,\"Beam strain & Beam stress\")");
    static const rec::Layout kSSRule("(3X,\"-------------------------\")");
    static const rec::Layout kStrainHead("(2X,\"No\",3X,\"bstrain-n-\",4X,\"-sita-\")");
    // The elastic strain rows set their two values one blank apart; the
    // strain-rate rows and both force tables do not.
    static const rec::Layout kStrain("(I4,2(1X,E12.5))");
    static const rec::Layout kRow("(I4,1X,2E12.5)");
    static const rec::Layout kForceHead("(/,2X,\"No\",6X,\"-N-\",9X,\"-M-\")");

    const bool disp = t.kind == BeamValues::displacement;
    // A strain table with no rows leaves both beam tables with headings only.
    const int nbeam = static_cast<int>(t.strain.size1());
    out.write(disp ? kDispHead : kVelHead);
    out.write(disp ? kDispRule : kVelRule);
    // Beam node j reads ntdof + 3j - 2 .. ntdof + 3j; with ntdof = 10, node 1 reads 11, 12 and 13.
    for (int j = 1; j <= t.nbnode; ++j)
        out.write(kNode, {j, t.d(t.ntdof + 3 * j - 2), t.d(t.ntdof + 3 * j - 1), t.d(t.ntdof + 3 * j)});
    out.write(kSSHead);
    out.write(kSSRule);
    out.write(kStrainHead);
    for (int b = 1; b <= nbeam; ++b) out.write(disp ? kStrain : kRow, {b, t.strain(b, 1), t.strain(b, 2)});
    out.write(kForceHead);
    for (int b = 1; b <= nbeam; ++b) out.write(kRow, {b, t.force(b, 1), t.force(b, 2)});
}

}  // namespace geo
