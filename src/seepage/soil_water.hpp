// Soil-water state of the seepage elements at their Gauss points: pressure
// head, effective saturation Se, specific moisture capacity and hydraulic
// conductivity of the van Genuchten-Mualem model, rebuilt from a nodal head
// vector in every Picard iteration.
//
// Per material m (seepage material table of the model): mv = 1 - 1/n(m),
//   Se  = 1                                   when h > 0
//       = ((Alf |h|)^n + 1)^(-mv)             otherwise (so h = 0 gives 1)
//   fai = (n - 1) Alf (SIs - SIr) p (1 - p)^mv,  p = Se^(1/mv)
//         (d theta / d h written in Se; 0 where Se = 1)
//   k   = ks                                  when h >= 0
//       = ks sqrt(Se) (1 - (1 - p)^mv)^2      when h < 0 (Mualem)
// The saturation test excludes h = 0, the conductivity test includes it.
//
// Threads: CALCFAI and CALK run their element loop as one OpenMP parallel
// loop each (static schedule in chunks of 128 elements; small models, below
// 2000 elements, on the calling thread). Every element writes only its own slice of
// the result and reads inputs that no element writes, so the results are the
// same bits for any number of threads; flush-to-zero and denormals-are-zero
// are set on every worker thread, as on the main thread.
#pragma once
#include <vector>
#include "model/model.hpp"

namespace geo {

// One value per Gauss point of every element, indexed (e, i, j): element e,
// point i of the rule in xi, point j in eta (all 1-based). The points of one
// element are stored together.
class GaussField {
public:
    void resize(int nem, int ng) {
        nem_ = nem > 0 ? nem : 0;
        ng_ = ng;
        v_.assign(static_cast<std::size_t>(nem_) * ng * ng, 0.0);
    }
    double& operator()(int e, int i, int j) { return v_[index(e, i, j)]; }
    double operator()(int e, int i, int j) const { return v_[index(e, i, j)]; }
    // The ng x ng values of element e, eta index fastest.
    double* element(int e) { return v_.data() + index(e, 1, 1); }
    const double* element(int e) const { return v_.data() + index(e, 1, 1); }
    int nem() const { return nem_; }
    int ng() const { return ng_; }
private:
    std::size_t index(int e, int i, int j) const {
        return (static_cast<std::size_t>(e - 1) * ng_ + static_cast<std::size_t>(i - 1)) * ng_ +
               static_cast<std::size_t>(j - 1);
    }
    int nem_ = 0, ng_ = 0;
    std::vector<double> v_;
};

// The Gauss-point arrays of one Picard iteration.
struct SeepageGauss {
    GaussField phg;   // pressure head
    GaussField seg;   // Se
    GaussField faig;  // specific moisture capacity
    GaussField kg;    // hydraulic conductivity
    // (1 - Se^(1/mv))^mv, the term capacity and conductivity share: CALCFAI
    // leaves it for CALK, which computes it itself when CALCFAI has not run
    // on the current Se (same value either way).
    GaussField shared;
    bool shared_valid = false;
};

// phg and seg from the nodal heads h (npm values) with the bilinear shape
// functions at the points of the "Gauus point" rule. Serial.
void CALC_GAUSS_SE(const Model& m, const FArray1<double>& h, SeepageGauss& g);

// faig from seg. Parallel over the elements.
void CALCFAI(const Model& m, SeepageGauss& g);

// kg from phg and seg. Parallel over the elements.
void CALK(const Model& m, SeepageGauss& g);

// Se of a pressure head h for material m (the formula of CALC_GAUSS_SE).
double seepage_se(const Model& m, int mat, double h);

// Conductivity from a pressure head and its Se (the formula of CALK).
double seepage_k(const Model& m, int mat, double h, double se);

}  // namespace geo
