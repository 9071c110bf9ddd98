// The model of one run: counts, control words, parameters and every array
// the main program allocates once after the header, filled by the readers and
// the set-up (equation numbering, loads) and read-only after that: the
// analyses take it as `const Model&`. What they change is in the run state
// (model/run_state.hpp), which starts from the values here. Nothing here is
// global.
#pragma once
#include <array>
#include <vector>
#include "core/farray.hpp"

namespace geo {

// Header counts and the counts derived from them.
struct Counts {
    int npm = 0, nem = 0, nbm = 0, nmat = 0, nseg1 = 0, nseg2 = 0;
    int ndm = 0, ndmat = 0;
    int njm = 0, njmat = 0;
    int nbnode = 0, nbeam = 0, nbbm = 0, nbmat = 0, nbload = 0;
    int nbph = 0, nstep = 0;  // nstep as read; a cut dynamic step raises RunState::nstep
    int nonode = 0, noelem = 0, nosd = 0;
    // derived
    int ntdof = 0, nfdof = 0, neq = 0;
    void derive() {
        ntdof = 2 * npm;
        nfdof = ntdof - nbm;
        neq = nfdof + 3 * nbnode - nbbm;
    }
};

// Control words, 1-based like the model file numbers them.
//
// What the analyses ask of the analysis conditions icon(1..15) is answered
// by the questions below, each written once. Only the model reader, the
// input checks and the tables that go by the value itself (the force-kind
// tables of the loads and of "POWER.d", the yield-function code of the
// out-of-plane stress) read `icon` directly. Each question keeps the exact
// condition the analyses ask, for every value of the word: the reader
// refuses the values of a switch that no analysis knows (icon(3), (5), (7),
// (9), (11) are 0 or 1 in every run, icon(8) is 0, 1, 2 or -2, icon(4) a
// force kind, icon(1) an analysis; the reader and the analyses' checks
// narrow icon(2), (6), (10), (12), (14), (15) to the values of the analyses
// that read them), and where two questions differ only for such refused
// values (a switch asked "= 1" in one place and "not 0" in another) both are
// kept and say so.
struct Controls {
    std::array<int, 31> icon{};   // icon[1..30]
    std::array<int, 14> ipar{};   // ipar[1..13]
    std::array<int, 11> iseep{};  // iseep[1..10]

    // ---- icon(1): the analysis ----
    // 1: the run ends after the elastic analysis.
    bool elastic_only() const { return icon[1] == 1; }
    // 2: the seepage flow analysis over all time steps.
    bool seepage_flow() const { return icon[1] == 2; }
    // 3, -3: bearing capacity: the factor is a load factor on Load 1.
    bool bearing_capacity() const { return icon[1] == 3 || icon[1] == -3; }
    // 4, -4: slope stability: the factor is a safety factor that divides
    // the strengths (strength reduction).
    bool slope_stability() const { return icon[1] == 4 || icon[1] == -4; }
    // 3, -3, 4, -4: the rigid-plastic static analysis.
    bool static_analysis() const { return bearing_capacity() || slope_stability(); }
    // -3, -4: the static analysis moves the nodes with the converged
    // velocities step by step up to "End time" (3 and 4 end at convergence
    // with the result listing).
    bool deformation_steps() const { return icon[1] == -3 || icon[1] == -4; }
    // 5, -5: the dynamic analyses, which step through time.
    bool dynamic() const { return icon[1] == 5 || icon[1] == -5; }
    // 5: dynamic finite deformation: the trial coordinate update moves the
    // nodes and the densities, and an element that turns over cuts the step.
    bool finite_deformation() const { return icon[1] == 5; }
    // -5: dynamic infinitesimal deformation: the mesh and the densities stay
    // as read, so one mass matrix serves every pass.
    bool infinitesimal_deformation() const { return icon[1] == -5; }
    // The rigid-plastic analyses, static or dynamic.
    bool rigid_plastic() const { return static_analysis() || dynamic(); }
    // The runs that read the seepage input: seepage flow, and the dynamic
    // analyses with ground water (one seepage step per time step).
    bool reads_seepage_input() const { return seepage_flow() || (dynamic() && ground_water()); }

    // ---- icon(2): the yield function of the rigid-plastic continuum ----
    // (the kernels compute nothing for another value, which the rigid-plastic
    // analyses refuse)
    bool drucker_prager() const { return icon[2] == 1; }  // 1 "Drucker-Prager"
    bool high_order() const { return icon[2] == 2; }      // 2 "High order"

    // ---- icon(3): gravity ----
    // Not 0: the body force carries the weight of the elements.
    bool body_weight() const { return icon[3] != 0; }
    // 1 "Yes": the body force vector is listed, and the dynamic analysis
    // with ground water adds the pore-water forces to it (with 0 and 1, the
    // only values the reader admits, the same as body_weight()).
    bool gravity() const { return icon[3] == 1; }

    // ---- icon(4): the force kind ----
    // Not 0: the model has load lists (Load 1, and Load 2 for the kinds with
    // a constant load).
    bool has_loads() const { return icon[4] != 0; }
    // |icon(4)| = 3 or 4: Load 1 prescribes the motion of its nodes instead
    // of loading them, velocities by 3 and 4, accelerations by -3 and -4.
    // The elastic and static analyses prescribe velocities for both signs
    // and their factor is then the loading magnitude along the loaded line;
    // the solve of every analysis drops the prescribed equations.
    bool prescribed_motion() const { return icon[4] == 3 || icon[4] == -3 || icon[4] == 4 || icon[4] == -4; }
    // 3, 4: Load 1 prescribes velocities, the question of the dynamic
    // analysis: the loaded nodes move at their velocities with accelerations
    // 0, and the loading magnitude goes to "POWER.d".
    bool prescribed_velocities() const { return icon[4] == 3 || icon[4] == 4; }
    // -3, -4: Load 1 prescribes accelerations, which the dynamic analysis
    // does not run (the static analyses take them as velocities).
    bool prescribed_accelerations() const { return icon[4] == -3 || icon[4] == -4; }

    // ---- icon(5): discontinuous lines ----
    // Not 0: the model has joint elements along discontinuous lines, and
    // the elastic analysis assembles them.
    bool discontinuous_lines() const { return icon[5] != 0; }
    // 1 exactly: the joint elements take equations and enter the static
    // analysis (joint matrices, water on the joints, joint cohesion with
    // suction); with 0 and 1, the only values the reader admits, the same as
    // discontinuous_lines().
    bool joints() const { return icon[5] == 1; }

    // ---- icon(6): ground water ----
    // 1: the elastic body force weighs the saturated pores; the static
    // analyses read the Uw & Se block and load and strengthen the skeleton
    // with its pressures and suctions; the dynamic analyses run one seepage
    // step per time step and take the water from it.
    bool ground_water() const { return icon[6] == 1; }
    // 0: no ground water. The strength tables of the rigid-plastic kernels
    // ask both (another value, which the analyses refuse, gives them k = 0).
    bool dry() const { return icon[6] == 0; }

    // ---- icon(7): edge resistance ----
    // Edge-resistance node pairs: penalty ties in the elastic analysis,
    // their own matrix in the static one.
    bool edge_resistance() const { return icon[7] == 1; }

    // ---- icon(8), icon(9), icon(10): beams ----
    // 1 "Beam only": no continuum block, elements or continuum results.
    bool beam_only() const { return icon[8] == 1; }
    // Not 0: the model has a beam block (1, 2 or -2).
    bool beams() const { return icon[8] != 0; }
    // 2 "Beam strength constant": the beams keep their strengths in slope
    // stability; joint and edge-resistance nodes numbered above npm are then
    // beam nodes and take the beam node's x and y equations.
    bool beam_strength_constant() const { return icon[8] == 2; }
    // Not 0: loads on beam nodes (the beam-load list).
    bool beam_loads() const { return icon[9] != 0; }
    // 1: beams inserted at an interval "pl": the beam matrices count per
    // unit width, and a joint along an inserted beam ("Pich" = 1) is weighted
    // by the beam's perimeter over the interval.
    bool beam_interval() const { return icon[10] == 1; }
    // 0: beams continuous out of plane, every joint weighted 1 (another
    // value, which the static checks refuse, gives a joint along a beam no
    // matrix).
    bool continuous_beams() const { return icon[10] == 0; }

    // ---- icon(11), icon(12): the start and the earthquake ----
    // 1: the initial velocities come from "initial-vel.dat": the elastic
    // analysis assembles and solves nothing.
    bool initial_velocity_input() const { return icon[11] == 1; }
    // 0: the initial velocities are the elastic displacements scaled to an
    // external power of 1/1.001 (any other value leaves them as they stand).
    bool elastic_start() const { return icon[11] == 0; }
    // 1: earthquake coefficient histories ("kh.dat", "kv.dat") drive the
    // dynamic analysis.
    bool earthquake() const { return icon[12] == 1; }

    // ---- icon(14): strength down ----
    // Not 0: the element strengths come from a strength-down law (the
    // per-element alhf, gkei, alhd, gkd of the run state), and the listed
    // strength-down elements get history files.
    bool strength_down() const { return icon[14] != 0; }
    // 1 or -1 "Strain softening" (dynamic analyses): the strengths follow
    // the softening law of the accumulated strain.
    bool strain_softening() const { return icon[14] == 1 || icon[14] == -1; }
    // -1: the trial coordinate update evaluates the softening law at zero
    // strain (1 adds the strain of the trial increment to the accumulated
    // one).
    bool softening_at_zero_strain() const { return icon[14] == -1; }
    // 2 "Linear" (static analyses): the strengths follow a linear law of the
    // element's first stress invariant.
    bool linear_strength_down() const { return icon[14] == 2; }

    // ---- icon(15): the flow rule ----
    // 1: non-associated: the plastic potential is moved through the
    // element's stress point after every update.
    bool non_associated() const { return icon[15] == 1; }
    // 0: associated: the potential is the yield function. The strength
    // table of the Drucker-Prager matrix and the dynamic element update ask
    // both (another value, which the analyses refuse, gives the matrix
    // alpha = k = 0).
    bool associated() const { return icon[15] == 0; }
};

// "MAIN PARAMETER", "Deformation information" and segmentation values.
struct Params {
    double kasoku = 0, normsr = 0, sfrate = 0, normdl = 0, penalty = 0, nlconv = 0;
    double incl = 0;  // degrees on input, radians once the continuum block is read
    double hon = 0;
    int ngauss = 0;
    double dtime = 0, etime = 0, fdot = 0, wtheta = 0, cconv = 0, dismax = 0;
    double seg_ratio = 0;   // "ElementRe (Node add)", echo only
    int seg_times = 0;      // "Division times", echo only
    double omega = 0;       // seepage weight
    static constexpr int itmax = 1000000;
};

// Where the single records of the model file stand (record numbers from 1),
// for the messages of the checks made once the model has been read.
struct RecordPlaces {
    long output_steps = 0;     // the first record of the output-step list (one record per entry)
    long conditions = 0;       // the first of the three analysis-condition records
    long main = 0;             // "MAIN PARAMETER"
    long deformation = 0;      // "Deformation information"
    long solver = 0;           // the solver parameter record
    long seepage_options = 0;  // the seepage options iseep
    // The last record of each beam material and the record of each joint
    // element (index from 1; 0 = none).
    std::vector<long> beam_materials, joint_elements;
};

struct Model {
    Counts c;
    Controls ctl;
    Params p;
    RecordPlaces places;

    // materials. phi, phid and chi are named after the columns of the
    // material list (friction angle, angle of the plastic potential,
    // cohesion) but after the read hold what the yield function uses:
    // - "Drucker-Prager" (icon(2) = 1) without strain softening: the
    //   Drucker-Prager alpha of the yield function, the alpha of the plastic
    //   potential and the k (drucker_prager in model/drucker_prager.hpp); the
    //   angles in degrees and the cohesion they come from stay in phi0, phid0,
    //   chi0 ("Linear" strength down, icon(14) = 2, converts sd_a + sd_res);
    // - "High order" (icon(2) = 2): a, a and b as read;
    // - strain softening (|icon(14)| = 1), either yield function: the
    //   unconverted sums sd_a + sd_res of the three kinds; phi0, phid0, chi0
    //   are not set.
    FArray1<double> e, poi, phi, phid, chi, ganma, phi0, phid0, chi0;
    FArray2<double> sd_a, sd_b, sd_c, sd_res;  // nmat x 3
    // seepage materials
    FArray1<double> ks, Ss, Sink, SIs, SIr, Alf, n;
    // elements
    FArray2<int> ie;       // nem x 5: four nodes and the material
    FArray3<int> lm;       // nem x 4 x 2
    FArray1<double> ekpsi;    // as read; the analyses move RunState::ekpsi
    FArray1<double> ev, sat;  // void ratio and saturation of the set-up body force (0)
    // nodes: xy(2*i-1), xy(2*i) for node i; beam nodes follow the nodes. The
    // mesh as read: the moved coordinates are RunState::xy.
    FArray1<double> xy;
    FArray1<double> ph;  // initial pressure heads of the seepage input; the current ones are RunState::ph
    // constraints and numbering
    FArray1<int> ibc, nlr, nld;
    // equation vectors: the loads as read (the analyses change RunState::load1, load2)
    FArray1<double> load1, load2;
    // beams
    FArray1<double> be, bd, bny, bmy, bpl, binert, barea;
    FArray2<int> lbeam;    // nbeam x 4
    FArray1<int> bnode, bcnode, ibcb;
    FArray3<int> lmb;      // nbeam x 2 x 3
    // joints (discontinuous lines)
    FArray1<double> phifd, phidd, chid, sndis, sedis, uwdis;
    FArray2<int> ldis;     // ndm x 8
    FArray3<int> lmd;      // ndm x 4 x 2
    // edge resistance
    FArray1<double> chij;
    FArray2<int> ljnt;     // njm x 5
    FArray3<int> lmj;      // njm x 2 x 2
    // output lists
    FArray1<int> outnode, outelem, outsd;
    FArray1<int> outstep;  // as read (padded to nstep); a cut shifts RunState::outstep
    // seepage input
    FArray2<int> rsnode;   // nbph x 2
    FArray1<double> rain;

    // Allocate every array from the counts (extents below 1 give empty arrays),
    // except the tables with one entry per time step.
    void allocate();
    // Once the analysis is known: the analyses that step through time
    // (seepage, dynamic) get the output-step list padded with zeros to nstep
    // entries and, with seepage input, the rain table; the others keep the
    // output steps as read (the set-up reads only the first).
    void allocate_step_tables();
};

}  // namespace geo

namespace geo {
// Fixed unit numbers of the program's files.
inline constexpr int inp = 5;     // "2dyouso.dat"
inline constexpr int iout = 11;   // "result.d"
inline constexpr int isout = 13;  // seepage listing (default file of unit 13)
inline constexpr int ivel = 6;    // "initial-vel.dat"
}  // namespace geo
