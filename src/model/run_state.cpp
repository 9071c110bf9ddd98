/*
 * Builds the run state for the start of a run: it copies the model's mutable values and sizes the
 * other arrays by the counts neq, nem and npm.
 */
#include "model/run_state.hpp"

namespace geo {

RunState RunState::start(const Model& m) {
    const Counts& k = m.c;
    RunState rs;
    rs.xy = m.xy;
    rs.ekpsi = m.ekpsi;
    rs.load1 = m.load1;
    rs.load2 = m.load2;
    rs.nstep = k.nstep;
    rs.outstep = m.outstep;
    rs.vel.resize(k.neq);
    rs.bodyf.resize(k.neq);
    for (auto* a : {&rs.sj2, &rs.alhf, &rs.gkei, &rs.alhd, &rs.gkd}) a->resize(k.nem);
    rs.ph.resize(k.npm);
    return rs;
}

}  // namespace geo
