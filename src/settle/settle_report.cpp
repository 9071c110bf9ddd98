// The lines the drivers write when the settling rule acts.
#include <string>

#include "io/units.hpp"
#include "model/model.hpp"
#include "settle/settle.hpp"

namespace geo {

// Writes one notice to both the console and unit iout. It says whether the iteration diverges or
// swings, gives the place and the halved Kasoku coefficient, and adds the safety factor rate only
// when with_sfrate is set.
void write_weights_halved(rec::Units& units, const std::string& where, const RelaxWeights& w, bool with_sfrate,
                          bool diverges) {
    using rec::Layout;
    // Static, so each layout is built once on the first call; 1P,E11.3 prints every weight in
    // scientific form with three decimals.
    static const Layout Lboth(
        "(1X,'The iteration ',A,' at ',A,': relaxation weights halved to \"Kasoku coefficient\"',1P,E11.3,"
        "' and \"Safety factor rate\"',1P,E11.3)");
    static const Layout Lone("(1X,'The iteration ',A,' at ',A,': relaxation weight halved to \"Kasoku coefficient\"',1P,"
                             "E11.3)");
    const std::string what = diverges ? "diverges" : "swings";
    for (rec::Unit* u : {&units.console(), &units[iout]}) {
        if (with_sfrate) u->write(Lboth, {what, where, w.kasoku, w.sfrate});
        else u->write(Lone, {what, where, w.kasoku});
    }
}

}  // namespace geo
