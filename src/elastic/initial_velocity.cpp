// The initial velocity field of the rigid-plastic analyses: the elastic
// displacement field scaled to an external power just below one, or a field
// read from "initial-vel.dat" (a converged velocity list of an earlier run).
#include <string>

#include "core/stop.hpp"
#include "elastic/elastic.hpp"
#include "io/table.hpp"

namespace geo {

namespace {

void read_initial_velocity(const Model& m, RunState& rs, rec::Units& units) {
    // One record per node degree of freedom: 1X, I5 (the degree of freedom,
    // not used), E30.20 (the velocity). The number is taken as text: a model
    // with more than 99999 degrees of freedom shows asterisks there.
    static const rec::Layout kRecord("(1X,I5,1P,E30.20)");
    const int ntdof = m.c.ntdof, nfdof = m.c.nfdof;
    rec::Unit& in = units.open(ivel, "initial-vel.dat", rec::Status::Old,
                               rec::input_limit(ntdof, "2 npm = " + std::to_string(ntdof) + " gives it " +
                                                           std::to_string(ntdof) + " records"));
    in.set_context("the initial velocities (" + std::to_string(ntdof) +
                   " records, one per node degree of freedom)");
    rs.vel.fill(0.0);  // beam-node velocities are not in the file: they start at rest
    int k = 0;
    for (int j = 1; j <= ntdof; ++j) {
        std::string dof;
        double v = 0.0;
        in.read(kRecord, {dof, v});
        if (m.nld(j) != 0 && k < nfdof) rs.vel(++k) = v;
    }
}

}  // namespace

void SET_INITIAL_VELOCITY(const Model& m, RunState& rs, const FArray1<double>& vpres, const FArray1<double>& u,
                          rec::Units& units) {
    static const rec::Layout kHead("(/,3X,\"initial velocity\")");
    static const rec::Layout kRule("(3X,\"----------------\")");
    static const rec::Layout kGround("(3X,\"- Ground -\")");
    static const rec::Layout kNode("(3X,I5,2E20.13)");
    static const rec::Layout kBeam("(/,3X,\"- Beam -\")");
    static const rec::Layout kBeamNode("(3X,I5,3(2X,E20.13))");

    const int neq = m.c.neq, ntdof = m.c.ntdof, nbnode = m.c.nbnode;
    if (m.ctl.elastic_start()) {
        double sum = 0.0;
        for (int k = 1; k <= neq; ++k) sum += (vpres(k) + rs.load2(k) + rs.bodyf(k)) * u(k);
        const double s = 1.001 * sum;
        // No external power at all: the scaled field would be 0/0. Only the
        // static analysis starts from this field. A seepage run never uses
        // it, and a dynamic run starts from rest and takes only the element
        // J2 of it, which is 0 for an unloaded model (an earthquake-driven
        // model has no static load): both go on with a field of zeros.
        if (s == 0.0 && m.ctl.static_analysis())
            input_error("2dyouso.dat: the loads of the model do no work on the elastic displacements "
                        "(external power 0.0), so the initial velocity field cannot be scaled; give the "
                        "model a load (load lists, gravity or beam loads) or read the initial velocities "
                        "from \"initial-vel.dat\" (icon(11) = 1)");
        for (int k = 1; k <= neq; ++k) rs.vel(k) = s == 0.0 ? 0.0 : u(k) / s;
    } else if (m.ctl.initial_velocity_input()) {
        read_initial_velocity(m, rs, units);
    }

    FArray1<double> t(ntdof + 3L * nbnode, 0.0);
    for (int k = 1; k <= neq; ++k)
        if (m.nlr(k) != 0) t(m.nlr(k)) = rs.vel(k);

    rec::Unit& out = units[iout];
    out.write(kHead);
    out.write(kRule);
    out.write(kGround);
    rec::write_table(out, nullptr, ntdof / 2, [&](long n, std::string& r, std::string&) {
        rec::format_records(r, kNode, {n, t(2 * n - 1), t(2 * n)});
    });
    if (m.ctl.beams()) {
        out.write(kBeam);
        for (int j = 1; j <= nbnode; ++j)
            out.write(kBeamNode, {j, t(ntdof + 3 * j - 2), t(ntdof + 3 * j - 1), t(ntdof + 3 * j)});
    }
}

}  // namespace geo
