// The "Uw & Se" block of a static analysis with ground water: saturation and
// pressure head per element, the cohesion they raise by suction, and the
// "c.dat" log.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/angles.hpp"
#include "io/table.hpp"
#include "model/drucker_prager.hpp"
#include "model/input_checks.hpp"
#include "static/static_analysis.hpp"
#include "static/water.hpp"

namespace geo {

namespace {

using rec::Layout;

// The two header lines of the block, 60 columns each: a record shorter than
// that matches with its missing columns read as blanks, and whatever stands
// past column 60 is not compared.
const std::string kSisSirHeader = std::string(19, ' ') + "---Sis---" + std::string(21, ' ') + "---Sir---" + "  ";
const std::string kSePresHeader = std::string(20, ' ') + "---Se---" + std::string(21, ' ') + "---Pres---" + " ";

const char* const kSisSirLooks =
    "of 60 columns: 19 blanks, \"---Sis---\", 21 blanks, \"---Sir---\", 2 blanks";
const char* const kSePresLooks =
    "of 60 columns: 20 blanks, \"---Se---\", 21 blanks, \"---Pres---\", 1 blank";

const char* const kMatRecords = "Uw & Se block, Sis/Sir records";
const char* const kElemRecords = "Uw & Se block, Se/Pres records";

// Skips records up to and including the one whose first 60 columns equal
// `header`. The end of the file on the way names the header searched for
// (`looks` spells it out).
void skip_to_header(rec::Unit& in, const std::string& header, const std::string& looks) {
    static const Layout L("(A60)");
    in.set_context("the Uw & Se block after the loads, looking for its header line " + looks);
    std::string line;
    do in.read(L, {line});
    while (line != header);
}

}  // namespace

void write_cdat_record(rec::Unit& u, int n, double se, double s, double c, double phi_deg) {
    static const Layout L("(A13,I5,A4,E15.7,A3,E15.7,A3,E15.7,A5,E15.7)");
    u.write(L, {"element No.=", n, "Se=", se, "s=", s, "c=", c, "fai=", phi_deg});
}

namespace {

// Saturated and residual volumetric water content of each material, indexed
// by material number.
struct WaterContents {
    std::vector<double> sis, sir;
};

// ---- Sis and Sir of every material ----
// The records between the block's two header lines, one a material in order.
WaterContents read_water_contents(const Model& m, rec::Unit& in) {
    static const Layout Lmat("(I5,2F10.5)");
    const int nmat = m.c.nmat;
    skip_to_header(in, kSisSirHeader, kSisSirLooks);
    std::vector<double> sis(static_cast<std::size_t>(nmat) + 1, 0.0), sir(sis.size(), 0.0);
    in.set_context(std::string("the ") + kMatRecords);
    for (int k = 1; k <= nmat; ++k) {
        int num = 0;
        double s1 = 0.0, s2 = 0.0;
        in.read(Lmat, {num, s1, s2});
        if (num != k)
            bad_record(in, kMatRecords,
                       "material number " + std::to_string(num) + " where material " + std::to_string(k) +
                           " is expected: the records must give every material once, in order 1.." +
                           std::to_string(nmat) + " (nmat)");
        if (!(s2 >= 0.0))
            bad_record(in, kMatRecords,
                       "Sir = " + value_text(s2) + " (columns 16-25) of material " + std::to_string(k) +
                           " is negative; the residual volumetric water content must lie in 0 <= Sir < Sis");
        if (!(s1 <= 1.0))
            bad_record(in, kMatRecords,
                       "Sis = " + value_text(s1) + " (columns 6-15) of material " + std::to_string(k) +
                           " is above 1; the saturated volumetric water content is a fraction of the volume, "
                           "Sir < Sis <= 1");
        if (!(s1 > s2))
            bad_record(in, kMatRecords,
                       "Sis = " + value_text(s1) + " is not above Sir = " + value_text(s2) + " for material " +
                           std::to_string(k) +
                           " (the saturated volumetric water content must exceed the residual one)");
        sis[static_cast<std::size_t>(k)] = s1;
        sir[static_cast<std::size_t>(k)] = s2;
    }
    skip_to_header(in, kSePresHeader, kSePresLooks);
    return {std::move(sis), std::move(sir)};
}

// ---- Se and pressure head of every element ----
// One record an element in order; each gives the element's water pressure,
// void ratio and the Drucker-Prager k of its cohesion raised by suction.
void read_element_water(const Model& m, StaticState& st, rec::Unit& in, rec::Unit& out, rec::Unit& cdat,
                        const WaterContents& wc) {
    static const Layout Lelem("(I5,2E30.15)");
    static const Layout Lorder("(3X,'The arrangement of input Uw & Se data is incorrectat',2I5)");
    const int nem = m.c.nem;
    const std::vector<double>& sis = wc.sis;
    const std::vector<double>& sir = wc.sir;
    in.set_context(std::string("the ") + kElemRecords);
    for (int e = 1; e <= nem; ++e) {
        int n = 0;
        double se = 0.0, h = 0.0;
        in.read(Lelem, {n, se, h});
        const double s = 9.8 * h;
        st.sew(e) = se;
        st.pw(e) = s > 0.0 ? s : 0.0;
        if (n != e) {
            out.write(Lorder, {n, e});
            stop_after_own_message(in, kElemRecords,
                                   "element number " + std::to_string(n) + " where element " + std::to_string(e) +
                                       " is expected: the records must give every element once, in order 1.." +
                                       std::to_string(nem) + " (nem)");
        }
        if (!(se >= 0.0 && se <= 1.0))
            bad_record(in, kElemRecords,
                       "Se = " + value_text(se) + " of element " + std::to_string(e) +
                           " lies outside 0..1 (the effective degree of saturation)");
        const int mat = m.ie(e, 5);
        const double d = sis[static_cast<std::size_t>(mat)] - sir[static_cast<std::size_t>(mat)];
        st.ev(e) = d == 1.0 ? 0.0 : d / (1.0 - d);
        // Suction raises the cohesion only where the element is unsaturated.
        const double c0 = m.chi0(mat), phi = m.phi0(mat), psi = m.phid0(mat);
        const bool suction = se != 1.0 && s < 0.0;
        const double c = suction ? c0 - se * s * std::tan(phi * kDegToRad) : c0;
        write_cdat_record(cdat, e, se, s, c, phi);
        st.ekw(e) = water_drucker_prager_k(c, phi);
        if (psi != phi) {
            const double cpsi = suction ? c0 - se * s * std::tan(psi * kDegToRad) : c0;
            st.ekpw(e) = water_drucker_prager_k(cpsi, psi);
        }
    }
}

// ---- joint elements ----
// The cohesion of each joint element raised by the suction of its own
// saturation and water pressure.
void raise_joint_cohesions(const Model& m, StaticState& st, rec::Unit& out, rec::Unit& cdat) {
    static const Layout Lhead_dis("(/,9X,'Elemental Uw & Se (discontinuous)')");
    static const Layout Lrule17("(9X,'-----------------')");
    static const Layout Lempty("()");
    static const Layout Ldis("('Discontinous line')");
    out.write(Lhead_dis);
    out.write(Lrule17);
    cdat.write(Lempty);
    cdat.write(Ldis);
    st.cdis.fill(0.0);
    for (int k = 1; k <= m.c.ndm; ++k) {
        const int w = m.ldis(k, 5);
        const double se = m.sedis(k), u = m.uwdis(k);
        const double c = (se == 1.0 || u >= 0.0) ? m.chid(w) : m.chid(w) - se * u * std::tan(m.phifd(w));
        st.cdis(k) = c;
        write_cdat_record(cdat, k, se, u, c, m.phifd(w) / kDegToRad);
    }
}

// ---- K of the yield function, and of the plastic potential ----
void write_yield_constants(const Model& m, const StaticState& st, rec::Unit& out) {
    static const Layout Lk("(/,3X,'Drucker Prager Criterion Parameter K')");
    static const Layout Lk_rule("(3X,'----------------------------')");
    static const Layout Lkp("(/,3X,'Drucker Prager Criterion Parameter K(poten)')");
    static const Layout Lrow("(I5,E15.7)");
    const int nem = m.c.nem;
    out.write(Lk);
    out.write(Lk_rule);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& a, std::string&) {
        rec::format_records(a, Lrow, {static_cast<int>(e), st.ekw(e)});
    });
    if (nem > 0) {
        const int last = m.ie(nem, 5);
        if (m.phi0(last) != m.phid0(last)) {
            out.write(Lkp);
            rec::write_table(out, nullptr, nem, [&](long e, std::string& a, std::string&) {
                rec::format_records(a, Lrow, {static_cast<int>(e), st.ekpw(e)});
            });
        }
    }
}

}  // namespace

void READ_UNSATURATED_STRENGTH(const Model& m, StaticState& st, rec::Units& units) {
    static const Layout Lhead("(/,9X,'Elemental Uw & Se')");
    static const Layout Lrule17("(9X,'-----------------')");

    rec::Unit& in = units[inp];
    rec::Unit& out = units[iout];

    st.cdat = &units.open_stream("c.dat");
    rec::Unit& cdat = *st.cdat;
    st.cdis.resize(m.c.ndm, 0.0);

    const WaterContents wc = read_water_contents(m, in);
    out.write(Lhead);
    out.write(Lrule17);
    read_element_water(m, st, in, out, cdat, wc);

    // The last block of the model file this analysis reads.
    warn_unread_records(in);

    if (m.ctl.joints()) raise_joint_cohesions(m, st, out, cdat);
    cdat.flush();

    write_yield_constants(m, st, out);
}

}  // namespace geo
