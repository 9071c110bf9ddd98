// The stages of an accelerated relaxed fixed-point iteration.
//
// The relaxed secant iteration of the rigid-plastic analyses contracts
// linearly at a rate that creeps towards 1 as the mechanism sharpens:
// hundreds to thousands of iterations. Anderson acceleration (anderson.hpp)
// takes the same plain steps as data and extrapolates from them, which
// brings the iteration to the same fixed point in tens of iterations; but
// its own steps are extrapolations, and a settling rule that watched them
// would read a small extrapolated step as a small distance to go. So the
// iteration runs in three stages:
//
// - Plain: the relaxed iteration as it stands, watched by the settling rule
//   (settle.hpp), until the field's change is within kGate: far from the
//   fixed point the secant map is too nonlinear for extrapolation.
// - Accelerated: every iterate is the Anderson extrapolation of the plain
//   steps. The history is dropped (and the plain step taken) when the
//   residual grows, and a factor step above kMaxFactorStep is not taken (a
//   factor extrapolated through 0 would make the matrix singular), nor an
//   element strength extrapolated through 0. The stage ends when the plain
//   residuals at the current iterate, measured by a solve and not
//   extrapolated, are well within the tolerance: the field's change within
//   kFieldEntry of it, the factor's residual (its estimate less the factor,
//   unrelaxed: a small weight makes the relaxed step small, not the
//   distance) and the accelerated factor step within kFinishEntry.
// - Finish: plain relaxed steps from the accelerated iterate, and the
//   settling rule, started afresh, decides on them alone: what the plain
//   iteration actually contracts, over at least kMinFinishChanges steps
//   after the first kTransient (their start off the plain path excites
//   fast modes that decay first), while the field's change stays within
//   kFieldEntry of the tolerance. A finish that has not settled within
//   kFinishSteps (or that swings, or stalls) goes back to acceleration,
//   with the history it has gathered.
//
// The iterate is made of blocks, each counted relative to its size: the
// velocity field, per-element strengths that the element update moves and
// the next assembly reads (set_blocks), and the factor. The deformation
// variants start the stages afresh in every step; a "no progress" of the
// accelerated and finish stages together (the mean residual of a block of
// iterations not below nine tenths of its best in
// SettleRule::kProgressWindow iterations) ends the run as the plain rule's
// would.
//
// An accelerated stage whose residual has not halved in kStall iterations
// has stalled: it takes a finish, whose plain steps show whether the plain
// iteration swings at these weights (the finish then halves them) or the
// history had gone stale (acceleration then starts a new one).
#pragma once
#include <vector>

#include "settle/anderson.hpp"

namespace geo {

enum class Stage { Plain, Accelerated, Finish };

struct AccelerationRule {
    static constexpr int kDepth = 5;
    // Field change (unrelaxed, percent) within which acceleration starts.
    static constexpr double kGate = 10.0;
    // Largest accelerated step of the factor, percent of its size.
    static constexpr double kMaxFactorStep = 5.0;
    // The finish starts when the plain and accelerated steps of the factor
    // are within kFinishEntry of the tolerance and the field's change
    // (unrelaxed: the residual of the map, whatever the weights) within
    // kFieldEntry of it; it may settle only while the field stays there.
    static constexpr double kFinishEntry = 0.1;
    static constexpr double kFieldEntry = 0.5;
    static constexpr int kFinishSteps = 20;
    static constexpr int kMinFinishChanges = 4;
    // Plain steps of a finish left out of its rates (after kMinFinishChanges
    // more): their start from an extrapolated iterate excites fast modes
    // that decay first.
    static constexpr int kTransient = 2;
    static constexpr int kStall = 40;
    // A change this many times the one acceleration started from sends the
    // dynamic inner iteration back to plain steps.
    static constexpr double kBackToPlain = 4.0;
};

// The plain residuals of one iteration, in percent, that decide the end of
// the accelerated stage.
struct Residuals {
    double field = 0.0;        // the field's change (unrelaxed)
    double factor_plain = 0.0; // the factor's residual (its estimate less the factor, unrelaxed)
    double factor_step = 0.0;  // the accelerated step of the factor
};

class Accelerator {
public:
    Accelerator() = default;
    // `tolerance` in percent; `has_factor`: the last component of the
    // iterates is a factor; `enabled`: the iteration may be accelerated.
    Accelerator(double tolerance, bool has_factor, bool enabled)
        : tol_(tolerance), has_factor_(has_factor), enabled_(enabled) {}
    // The iterates are made of blocks, each counted relative to its own size
    // (their lengths in order, the factor aside): the field, then any
    // per-element strengths that the plain step moves. One block, the
    // field, by default.
    void set_blocks(std::vector<std::size_t> lengths) { blocks_ = std::move(lengths); }
    Stage stage() const { return stage_; }
    // Plain stage: starts acceleration when the field change fc (percent,
    // unrelaxed) is within the gate. True when it started.
    bool maybe_start(double fc);
    // Accelerated stage: the next iterate from the iterate z and its plain
    // image g (the factor last when there is one).
    void accelerate(const std::vector<double>& z, const std::vector<double>& g, std::vector<double>& next);
    // Accelerated stage: whether the residuals allow the finish; starts it.
    bool maybe_finish(const Residuals& r);
    // Finish stage: whether the settling rule may end the iteration with the
    // field's change fc (percent, unrelaxed).
    bool may_settle(double fc) const {
        return stage_ != Stage::Finish || fc <= AccelerationRule::kFieldEntry * tol_;
    }
    // Finish stage: records the plain step (the history stays current) and
    // counts it; true when the finish has run out of steps.
    bool finish_step(const std::vector<double>& z, const std::vector<double>& g);
    // The finish did not settle: back to acceleration.
    void resume();
    // The plain map changed (its weights were halved): a new history.
    void weights_changed();
    // A new fixed-point problem (the next deformation step): the plain
    // stage again, with nothing kept.
    void restart();
    // No progress: the mean residual over a block of
    // SettleRule::kProgressBlock iterations has not fallen below nine
    // tenths of its best in SettleRule::kProgressWindow iterations of the
    // accelerated and finish stages.
    bool no_progress() const;

private:
    void restart_history(const std::vector<double>& z);
    // Whether the extrapolated iterate may be taken: a factor step within
    // kMaxFactorStep that keeps its sign, element strengths that keep the
    // signs of their plain step.
    bool takes(const std::vector<double>& z, const std::vector<double>& g, const std::vector<double>& next) const;
    void track_progress(double rn);
    double residual_norm(const std::vector<double>& z, const std::vector<double>& g) const;

    double tol_ = 0.0;
    bool has_factor_ = false;
    bool enabled_ = false;
    std::vector<std::size_t> blocks_;
    Stage stage_ = Stage::Plain;
    AndersonMixer mixer_{AccelerationRule::kDepth};
    double last_residual_ = 0.0;
    double best_residual_ = 0.0;
    int since_best_ = 0;
    int finish_steps_ = 0;
    double progress_best_ = 0.0;  // the best block sum of residuals
    int since_progress_ = 0;
    double block_ = 0.0;  // the sum of the residuals of the current block
    int block_n_ = 0;
};

}  // namespace geo
