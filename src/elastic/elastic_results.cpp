// Listing of the elastic continuum results: nodal displacements, strains,
// stresses and I1 at the element centres, and the solution by equation.
#include "elastic/elastic.hpp"
#include "elastic/centre_state.hpp"
#include "io/table.hpp"

namespace geo {

void WRITE_ELASTIC_RESULTS(const Model& m, const FArray1<double>& u, rec::Unit& out) {
    static const rec::Layout kTitle("(/,1X,\"results\")");
    static const rec::Layout kRule("(1X,\"=======\")");
    static const rec::Layout kDisp("(3X,\"displacement\")");
    static const rec::Layout kDispRule("(3X,\"------------\")");
    static const rec::Layout kNode("(3X,I5,3E20.13)");
    static const rec::Layout kSS("(3X,\"strain & stress\")");
    static const rec::Layout kSSRule("(3X,\"---------------\")");
    static const rec::Layout kStrainHead("(2X,\"no\",3X,\"strain-x-\",6X,\"-y-\",8X,\"-xy-\")");
    static const rec::Layout kStressHead("(2X,\"no\",3X,\"stress-x-\",6X,\"-y-\",8X,\"-xy-\")");
    static const rec::Layout kElem("(I4,1X,3E12.5)");
    static const rec::Layout kI1Head("(/,9X,\" -i1- \")");
    static const rec::Layout kI1("(5X,E12.5)");
    static const rec::Layout kEqHead("(/,/,\"Using Initial displacement\")");
    static const rec::Layout kEq("(1X,I5,1P,E30.20)");

    const int npm = m.c.npm, nem = m.c.nem, nfdof = m.c.nfdof;
    FArray1<double> d(m.c.ntdof, 0.0);
    for (int k = 1; k <= nfdof; ++k) d(m.nlr(k)) = u(k);

    // Centre strains and stresses of every element, computed once.
    FArray2<double> strain, stress;
    elastic_centre_states(m, d, out, &strain, stress);

    // The long tables are formatted on the threads of the machine and
    // written in order (the same bytes as record by record).
    out.write(kTitle);
    out.write(kRule);
    out.write(kDisp);
    out.write(kDispRule);
    rec::write_table(out, nullptr, npm, [&](long n, std::string& t, std::string&) {
        rec::format_records(t, kNode, {n, d(2 * n - 1), d(2 * n)});
    });
    out.write(kSS);
    out.write(kSSRule);
    out.write(kStrainHead);
    rec::write_table(out, nullptr, nem, [&](long el, std::string& t, std::string&) {
        rec::format_records(t, kElem, {el, strain(el, 1), strain(el, 2), strain(el, 3)});
    });
    out.write(kStressHead);
    rec::write_table(out, nullptr, nem, [&](long el, std::string& t, std::string&) {
        rec::format_records(t, kElem, {el, stress(el, 1), stress(el, 2), stress(el, 3)});
    });
    out.write(kI1Head);
    rec::write_table(out, nullptr, nem, [&](long el, std::string& t, std::string&) {
        rec::format_records(t, kI1, {stress(el, 1) + stress(el, 2)});
    });
    out.write(kEqHead);
    rec::write_table(out, nullptr, nfdof, [&](long k, std::string& t, std::string&) {
        rec::format_records(t, kEq, {k, u(k)});
    });
}

}  // namespace geo
