#include "dynamic/step_count.hpp"

#include <algorithm>

namespace geo {

std::vector<int> output_steps_after_cut(const std::vector<int>& old, int nstepa, int istep) {
    const int n = nstepa + 1 > 0 ? nstepa + 1 : 0;
    std::vector<int> steps;
    steps.reserve(static_cast<std::size_t>(n));
    const std::size_t used = std::min(old.size(), static_cast<std::size_t>(nstepa > 0 ? nstepa : 0));
    for (std::size_t k = 0; k < used; ++k) {
        const int s = old[k];
        if (s == 0) break;  // the end of the list
        if (s < istep) {
            steps.push_back(s);
            continue;
        }
        if (s == istep) steps.push_back(istep);
        steps.push_back(s + 1);
    }
    steps.resize(static_cast<std::size_t>(n), 0);
    return steps;
}

void grow_step_count(Model& m, const DynamicState& st) {
    m.outstep.vec() = output_steps_after_cut(st.outstept, st.nstepa, st.istep);
    m.c.nstep = st.nstepa + 1;
}

}  // namespace geo
