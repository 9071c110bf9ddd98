/*
 * Writes one dynamic step listing. First comes a header: the step number, the elapsed time and the
 * node and element counts. Then come the node displacement table and five element tables: strain,
 * stress, I1 with J2, density and yield-function value. Each table goes through rec::write_table,
 * with every row formatted by a fixed Fortran-style layout. Element numbers are 1-based and map
 * onto rows[e - 1], so rows must hold one entry per element, in element order.
 */
#include "dynamic/step_listing.hpp"

#include "io/table.hpp"

namespace geo {

void write_dynamic_step_listing(rec::Unit& out, int istep, double time, int npm, const FArray1<double>& distotal,
                                const std::vector<StepListingElement>& rows) {
    using rec::Layout;
    // The layouts are static, so they are parsed on the first call and reused by every later
    // listing.
    static const Layout kStep("(\"step\")");
    static const Layout kNumber("(I12)");
    static const Layout kTime("(1X,\"dt = \",E10.5)");
    static const Layout kRule("(3X,\"--------\")");
    static const Layout kCounts("(3X,\"npm\",I5,3X,\"nem\",I5)");
    static const Layout kDis("(3X,\"dis\")");
    static const Layout kNode("(3X,I5,2E25.15)");
    static const Layout kStrainStress("(3X,\"strain & stress\")");
    static const Layout kStrainStressRule("(3X,\"---------------\")");
    static const Layout kStrainHead("(2X,\"No\",3X,\"strain-x-\",6X,\"-y-\",8X,\"-z-\",8X,\"-xy-\")");
    static const Layout kStressHead("(/,2X,\"No\",3X,\"stress-x-\",6X,\"-y-\",8X,\"-z-\",8X,\"-xy-\")");
    static const Layout kElement("(I4,1X,4E12.5)");
    static const Layout kInvariantHead("(/,7X,\"No.\",6X,\"-I1-\",8X,\"-SJ2- \")");
    static const Layout kInvariant("(I10,2(2X,E12.5))");
    // rho and sigma in Shift-JIS.
    static const Layout kRhoHead("(/,9X,\" -\x83\xCF- \")");
    static const Layout kFHead("(/,9X,\" -f(\x83\xD0)- \")");
    static const Layout kValue("(5X,I5,E12.5)");
    // The element count comes from the size of rows, not from the model, so the tables list
    // exactly as many elements as rows holds.
    const long nem = static_cast<long>(rows.size());
    // Maps element e onto rows[e - 1]: element 1 is rows[0], and e must stay in 1..nem.
    auto row = [&](long e) -> const StepListingElement& { return rows[static_cast<std::size_t>(e - 1)]; };

    out.write(kStep);
    out.write(kNumber, {istep});
    out.write(kTime, {time});
    out.write(kRule);
    out.write(kCounts, {npm, nem});
    out.write(kDis);
    out.write(kRule);
    // Node n takes its x displacement from entry 2n-1 of distotal and its y displacement from
    // entry 2n. Node 3, for example, reads entries 5 and 6. distotal must therefore hold at least
    // 2 * npm entries.
    rec::write_table(out, nullptr, npm, [&](long n, std::string& t, std::string&) {
        rec::format_records(t, kNode, {n, distotal(2 * n - 1), distotal(2 * n)});
    });
    out.write(kStrainStress);
    out.write(kStrainStressRule);
    out.write(kStrainHead);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& t, std::string&) {
        const CentreStress& c = row(e).cs;
        // The second strain column is always 0.0, and eps[1] goes third. This keeps the strain
        // table in the same column order as the stress table, which puts sz second.
        rec::format_records(t, kElement, {e, c.eps[0], 0.0, c.eps[1], c.eps[2]});
    });
    out.write(kStressHead);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& t, std::string&) {
        const CentreStress& c = row(e).cs;
        // Stress columns are sig[0], the out-of-plane sz, sig[1] and sig[2].
        rec::format_records(t, kElement, {e, c.sig[0], c.sz, c.sig[1], c.sig[2]});
    });
    out.write(kInvariantHead);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& t, std::string&) {
        const CentreStress& c = row(e).cs;
        rec::format_records(t, kInvariant, {e, c.i1, c.j2});
    });
    out.write(kRhoHead);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& t, std::string&) {
        rec::format_records(t, kValue, {e, row(e).rho});
    });
    out.write(kFHead);
    rec::write_table(out, nullptr, nem, [&](long e, std::string& t, std::string&) {
        rec::format_records(t, kValue, {e, row(e).f});
    });
}

}  // namespace geo
