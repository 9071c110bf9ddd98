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
struct Controls {
    std::array<int, 31> icon{};   // icon[1..30]
    std::array<int, 14> ipar{};   // ipar[1..13]
    std::array<int, 11> iseep{};  // iseep[1..10]
    // The analyses that step through time and the runs that read the
    // seepage input (seepage flow, dynamic analyses with water).
    bool dynamic() const { return icon[1] == 5 || icon[1] == -5; }
    bool reads_seepage_input() const { return icon[1] == 2 || (dynamic() && icon[6] == 1); }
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
