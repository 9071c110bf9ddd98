// The lines the drivers write when the settling rule acts.
#include <string>

#include "io/units.hpp"
#include "model/model.hpp"
#include "settle/settle.hpp"

namespace geo {

void write_weights_halved(rec::Units& units, const std::string& where, const RelaxWeights& w, bool with_sfrate) {
    using rec::Layout;
    static const Layout Lboth(
        "(1X,'The iteration swings at ',A,': relaxation weights halved to \"Kasoku coefficient\"',1P,E11.3,"
        "' and \"Safety factor rate\"',1P,E11.3)");
    static const Layout Lone("(1X,'The iteration swings at ',A,': relaxation weight halved to \"Kasoku coefficient\"',1P,"
                             "E11.3)");
    for (rec::Unit* u : {&units.console(), &units[iout]}) {
        if (with_sfrate) u->write(Lboth, {where, w.kasoku, w.sfrate});
        else u->write(Lone, {where, w.kasoku});
    }
}

}  // namespace geo
