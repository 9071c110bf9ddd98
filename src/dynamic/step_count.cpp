#include "dynamic/step_count.hpp"

#include <algorithm>

namespace geo {

std::vector<int> output_steps_after_cut(const std::vector<int>& old, int nstepa, int istep) {
    const int n = nstepa + 1 > 0 ? nstepa + 1 : 0;
    std::vector<int> steps;
    steps.reserve(static_cast<std::size_t>(n));
    const std::size_t used = std::min(old.size(), static_cast<std::size_t>(nstepa > 0 ? nstepa : 0));
    if (used == 0) return std::vector<int>(static_cast<std::size_t>(n), 0);  // no list, nothing listed
    // The list proper is its ascending run from the first entry; the zeros
    // after it end it. (A list that starts with 0 lists nothing, and keeps
    // that 0 in front.)
    std::size_t len = 1;
    while (len < used && old[len] > old[len - 1]) ++len;
    std::size_t k = 0;
    for (; k < len && old[k] < istep; ++k) steps.push_back(old[k]);
    steps.push_back(istep);
    for (; k < len; ++k) steps.push_back(old[k] + 1);
    steps.resize(static_cast<std::size_t>(n), 0);
    return steps;
}

void grow_step_count(RunState& rs, const DynamicState& st) {
    rs.outstep.vec() = output_steps_after_cut(st.outstept, st.nstepa, st.istep);
    rs.nstep = st.nstepa + 1;
}

void grow_step_count_after_close(RunState& rs, const DynamicState& st) {
    rs.nstep = st.nstepa + 1;
    rs.outstep.vec().resize(static_cast<std::size_t>(rs.nstep > 0 ? rs.nstep : 0), 0);
}

}  // namespace geo
