// Edge-resistance pairs in the elastic analysis: the two nodes of a pair are
// tied rigidly in x and in y by a penalty spring of 1e10.
#include "elastic/assembly_rule.hpp"
#include "elastic/elastic.hpp"

namespace geo {

void ADD_PENALTY_TIES(const Model& m, DeformationSystem& sys) {
    constexpr double kTie = 1e10;
    static const double kPattern[4][4] = {
        {1, 0, -1, 0}, {0, 1, 0, -1}, {-1, 0, 1, 0}, {0, -1, 0, 1}};
    const int njm = m.c.njm, neq = m.c.neq;
    for (int i = 1; i <= njm; ++i) {
        const int eq[4] = {m.lmj(i, 1, 1), m.lmj(i, 1, 2), m.lmj(i, 2, 1), m.lmj(i, 2, 2)};
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                elastic_detail::add_entry(sys, neq, eq[a], eq[b], kTie * kPattern[a][b]);
    }
}

}  // namespace geo
