/*
 * Sizes the model's arrays from the header counts: allocate() runs once the counts are read, and
 * allocate_step_tables() runs later, once the analysis is known, adding the tables with one entry
 * per time step.
 */
#include "model/model.hpp"

namespace geo {

void Model::allocate() {
    const Counts& k = c;
    for (auto* a : {&e, &poi, &phi, &phid, &chi, &ganma, &phi0, &phid0, &chi0,
                    &ks, &Ss, &Sink, &SIs, &SIr, &Alf, &n})
        a->resize(k.nmat);
    for (auto* a : {&sd_a, &sd_b, &sd_c, &sd_res}) a->resize(k.nmat, 3);
    ie.resize(k.nem, 5);
    lm.resize(k.nem, 4, 2);
    for (auto* a : {&ekpsi, &ev, &sat}) a->resize(k.nem);
    // Two coordinates per node and per beam node, since beam nodes follow the nodes: npm = 10,
    // nbnode = 2 gives 24 entries.
    xy.resize(2L * k.npm + 2L * k.nbnode);
    ph.resize(k.npm);
    ibc.resize(k.nbm);
    nlr.resize(k.neq);
    // Indexed by total degree of freedom: two per node, three (x, y, rotation) per beam node.
    nld.resize(2L * k.npm + 3L * k.nbnode);
    for (auto* a : {&load1, &load2}) a->resize(k.neq);
    for (auto* a : {&be, &bd, &bny, &bmy, &bpl, &binert, &barea}) a->resize(k.nbmat);
    lbeam.resize(k.nbeam, 4);
    bnode.resize(k.nbnode);
    bcnode.resize(k.nbnode);
    ibcb.resize(k.nbbm);
    lmb.resize(k.nbeam, 2, 3);
    for (auto* a : {&phifd, &phidd, &chid}) a->resize(k.ndmat);
    for (auto* a : {&sndis, &sedis, &uwdis}) a->resize(k.ndm);
    ldis.resize(k.ndm, 8);
    lmd.resize(k.ndm, 4, 2);
    chij.resize(k.njmat);
    ljnt.resize(k.njm, 5);
    lmj.resize(k.njm, 2, 2);
    outnode.resize(k.nonode);
    outelem.resize(k.noelem);
    outsd.resize(k.nosd);
    rsnode.resize(k.nbph, 2);
}

void Model::allocate_step_tables() {
    // Other analyses return here and keep the output-step list as read.
    if (!ctl.dynamic() && !ctl.reads_seepage_input()) return;
    // The list is padded with zeros to nstep entries.
    outstep.vec().resize(extent(c.nstep), 0);
    if (ctl.reads_seepage_input()) rain.resize(c.nstep);
}

}  // namespace geo
