// gen_model: writes "2dyouso.dat" for a structured rectangular ground.
//
// The ground is a width x height rectangle cut into nx x ny four-node
// quadrilaterals. Nodes are numbered row by row from the bottom (y = 0) to
// the surface (y = height), left to right; node (i, j) is j (nx + 1) + i + 1.
// Elements follow the same order, element (i, j) is j nx + i + 1, with its
// corners counterclockwise from the bottom left. The bottom is fixed in x and
// y, the two sides are rollers (fixed in x). Materials come in horizontal
// layers, listed from the surface down. Optionally: gravity, a uniform
// surface pressure over a strip, or a prescribed vertical velocity over a
// strip (a rigid smooth footing pushed into the ground).
//
// Seepage models (--analysis 2): each layer gets a van Genuchten-Mualem soil,
// the ground starts hydrostatic below a water table, the heads of the two
// sides can be held at the levels of two reservoirs (every side node below
// its reservoir level is prescribed), and rain of one strength can fall on
// the whole surface in every time step. The three side files the seepage
// input opens ("in_rain.dat", "inial_ph.dat", "time_ph.dat") are written
// next to the model file. The seepage tables are listed at the last step.
//
// Static analyses (3, -3, 4, -4) with --water-table Y carry ground water: the
// Uw & Se block after the loads gives every element the pressure head of a
// hydrostatic field below the level Y, h = Y - y at its centre (negative,
// a suction, above Y), and the degree of saturation Se = 1 below the table and
// the van Genuchten value (1 + (Alf |h|)^n)^-(1 - 1/n) of its layer's soil
// (--soils, ks and Ss unused) above it; Sis and Sir of the soils give the
// materials their void ratio. No water stands outside the ground.
//
// With --slope H,ANGLE,XTOE the ground carries a slope (or, at 90 degrees, a
// vertical cut) of height H on top of it: the upper ground spans from x = 0
// to the slope face, which runs from the toe at x = XTOE (on the surface of
// the lower ground) up at ANGLE degrees. Its element columns continue those
// of the lower ground; each of its rows is spread evenly between x = 0 and
// the face, so the face is straight and the mesh graded towards it. Nodes
// and elements of the upper ground follow those of the lower ground, row by
// row. The left side of both parts is a roller.
//
// Dynamic models (--analysis 5 or -5) step through --steps time steps of
// --dt up to --end-time (by default the end of the last step), list the
// results every --output-every steps, and keep histories of the nodes and
// elements of --output-nodes and --output-elements. A surface load is an
// increasing load (force kind 1) that grows at --force-dot (0 by default:
// the load stays at its input value). With --water-table they carry ground
// water: the seepage block of a seepage model (the options --soils,
// --side-heads and --rain) follows the loads, and a seepage step runs in
// every time step.
//
// The deformation variants (-3, -4) run --steps steps of --dt; by default
// 25 steps whose time step moves the ground by a small part of an element
// (see deformation_time_step).
//
// Rigid-plastic analyses (3, -3, 4, -4) need a "Penalty" that holds the
// plastic volume change small against the plastic stiffness of the
// strongest soil: the generator scales it to the model's strength, load and
// size unless --penalty gives it. --tolerance sets "Non-linear converge".
// Frictional soils get smaller relaxation weights than frictionless ones
// (see write_model).
//
// Every record goes through the record engine, so each field lands in the
// columns the model reader expects.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.hpp"
#include "gen_model_help.hpp"
#include "io/units.hpp"

namespace {

using geo::input_error;
namespace rec = geo::rec;

struct Layer {
    double e = 20000.0;   // Young's modulus
    double poi = 0.3;     // Poisson's ratio
    double ganma = 18.0;  // unit weight
    double phi = 30.0;    // friction angle, degrees
    double c = 10.0;      // cohesion
    bool strength = true;  // phi and c given (or the default layer)
};

// van Genuchten-Mualem soil of a seepage model.
struct Soil {
    double ks = 1e-5;    // saturated conductivity
    double Ss = 1e-4;    // specific storage
    double SIs = 0.43;   // saturated water content
    double SIr = 0.078;  // residual water content
    double Alf = 3.6;    // van Genuchten alpha
    double n = 1.56;     // van Genuchten n
};

enum class LoadKind { None, Pressure, Velocity };

struct Options {
    int nx = 40, ny = 20;
    double width = 20.0, height = 10.0;
    std::vector<Layer> layers{Layer{}};
    std::vector<int> layer_rows;  // element rows per layer, from the surface down
    bool gravity = false;
    LoadKind load = LoadKind::None;
    double q = 0.0;  // surface pressure (positive pushes down)
    double v = 0.0;  // prescribed vertical velocity (y component, negative = down)
    bool have_from = false, have_to = false;
    double from = 0.0, to = 0.0;
    int analysis = 1;
    std::string out = "2dyouso.dat";
    // seepage
    std::vector<Soil> soils{Soil{}};
    bool have_soils = false;
    double water_table = -1.0;  // below 0: half the height
    bool side_heads = false;
    double head_left = 0.0, head_right = 0.0;
    double rain = 0.0;
    int steps = 1;
    double dt = 0.01;
    bool have_dt = false;
    double tolerance = 0.1;
    bool have_tolerance = false;
    bool seepage_options = false;  // any seepage-only option given
    bool water_options = false;    // --soils or --water-table given
    bool have_water_table = false;
    // time stepping of the seepage and dynamic models
    bool have_steps = false;
    // dynamic
    double end_time = 0.0;
    bool have_end_time = false;
    int output_every = 0;   // 0: the last step only
    double force_dot = 0.0;
    double normsr = 0.0, kasoku = 0.0;  // 0: the defaults of a dynamic model
    std::vector<int> output_nodes, output_elements;
    bool dynamic_options = false;  // any dynamic-only option given
    // slope or cut on top of the ground
    bool slope = false;
    double slope_h = 0.0, slope_angle = 90.0, slope_toe = 0.0;
    int slope_rows = 0;    // element rows of the upper ground (0: as fine as the lower ground)
    double penalty = 0.0;  // 0: scaled to the model
};

// "Norm of strain rate" and "Kasoku coefficient" of a dynamic model: a
// strain-rate floor near the rates of a ground that is about to move, and a
// relaxation weight that lets the secant iteration settle where parts of the
// ground stay nearly rigid (at 0.2 the inner iteration of a ground near rest
// swings with a growing size once its accelerations have become small, and
// the analysis halves the weight itself).
constexpr double kDynamicNormsr = 1.0e-3;
constexpr double kDynamicKasoku = 0.1;
// Relaxation weights of a rigid-plastic model whose soil has friction (see
// write_model).
constexpr double kFrictionalRelax = 0.1;
// Seepage time steps by default: an hour as 6 steps of 600 s (the default
// soil is in m and s); the listing echoes "Time change" in an F10.6 field,
// which holds values below 1000.
constexpr int kSeepageSteps = 6;
constexpr double kSeepageDt = 600.0;

const char* const kUsage =
    "usage: gen_model [--nx N] [--ny N] [--width W] [--height H]\n"
    "                 [--layers E,poi,gamma[,phi,c]:E,poi,gamma[,phi,c]:...]\n"
    "                 [--layer-rows r1,r2,...] [--gravity]\n"
    "                 [--surface-load q --load-from x0 --load-to x1]\n"
    "                 [--prescribed-velocity v --vel-from x0 --vel-to x1]\n"
    "                 [--slope H,ANGLE,XTOE [--slope-rows N]] [--penalty P] [--tolerance T]\n"
    "                 [--analysis A] [--out FILE]\n"
    "       seepage (--analysis 2): [--soils ks,Ss,SIs,SIr,Alf,n:...] [--water-table Y]\n"
    "                 [--side-heads HL,HR] [--rain R] [--steps N] [--dt DT]\n"
    "       static with ground water (--analysis 3, -3, 4, -4): --water-table Y\n"
    "                 [--soils ks,Ss,SIs,SIr,Alf,n:...]\n"
    "       deformation steps (--analysis -3, -4): [--steps N] [--dt DT]\n"
    "       dynamic (--analysis 5 or -5): [--steps N] [--dt DT] [--end-time T] [--output-every K]\n"
    "                 [--output-nodes n1,n2,...] [--output-elements e1,e2,...] [--force-dot F]\n"
    "                 [--normsr N] [--kasoku W]\n"
    "                 [--water-table Y [--soils ...] [--side-heads HL,HR] [--rain R]]\n";

const char* const kRelaxationHelp =
    "relaxation and convergence settings written:\n"
    "  \"Non-linear converge\" is --tolerance T (0.1 %): an analysis stops when its factor, and the\n"
    "    distance still to go estimated from its rate, have settled to within T, and so has the\n"
    "    velocity field; a run that ends with exit status 0 prints a factor within T of where its\n"
    "    iteration settles.\n"
    "  rigid-plastic (--analysis 3, -3, 4, -4): \"Kasoku coefficient\" and \"Safety factor rate\" 0.5\n"
    "    for frictionless soils, 0.1 when a layer has friction: at 0.2 or more the secant iteration of\n"
    "    a frictional soil can swing between two values (the analysis then halves the weights itself);\n"
    "    at 0.1 the generated slopes and footings settle without a swing. Close to its end the\n"
    "    iteration is accelerated (extrapolated from its last steps), so the weights mainly set how\n"
    "    fast it gets there.\n"
    "  dynamic (--analysis 5, -5): \"Kasoku coefficient\" 0.1 (--kasoku W): at 0.2 the inner\n"
    "    iteration of a ground near rest swings with a growing size once its accelerations have\n"
    "    become small (the analysis then halves the weight itself). Close to its end the inner\n"
    "    iteration is accelerated too, unless the flow rule is non-associated or the ground is\n"
    "    pushed at a prescribed velocity.\n";

[[noreturn]] void bad_option(const std::string& what) {
    input_error("gen_model: " + what + "\n" + kUsage);
}

double to_real(const std::string& opt, const std::string& s) {
    const char* b = s.c_str();
    char* end = nullptr;
    double v = std::strtod(b, &end);
    if (s.empty() || end != b + s.size() || !std::isfinite(v))
        bad_option("option " + opt + ": \"" + s + "\" is not a number");
    return v;
}

int to_int(const std::string& opt, const std::string& s) {
    const char* b = s.c_str();
    char* end = nullptr;
    long v = std::strtol(b, &end, 10);
    if (s.empty() || end != b + s.size() || v < -1000000000L || v > 1000000000L)
        bad_option("option " + opt + ": \"" + s + "\" is not an integer");
    return static_cast<int>(v);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) parts.push_back(cur);
    if (!s.empty() && s.back() == sep) parts.emplace_back();
    return parts;
}

std::vector<Soil> parse_soils(const std::string& s) {
    std::vector<Soil> soils;
    for (const std::string& one : split(s, ':')) {
        std::vector<std::string> f = split(one, ',');
        if (f.size() != 6) bad_option("--soils: soil \"" + one + "\" needs ks,Ss,SIs,SIr,Alf,n");
        Soil v;
        v.ks = to_real("--soils", f[0]);
        v.Ss = to_real("--soils", f[1]);
        v.SIs = to_real("--soils", f[2]);
        v.SIr = to_real("--soils", f[3]);
        v.Alf = to_real("--soils", f[4]);
        v.n = to_real("--soils", f[5]);
        soils.push_back(v);
    }
    if (soils.empty()) bad_option("--soils: no soil given");
    return soils;
}

std::vector<Layer> parse_layers(const std::string& s) {
    std::vector<Layer> layers;
    for (const std::string& layer : split(s, ':')) {
        std::vector<std::string> f = split(layer, ',');
        if (f.size() != 3 && f.size() != 5)
            bad_option("--layers: layer \"" + layer + "\" needs E,poi,gamma or E,poi,gamma,phi,c");
        Layer l;
        l.e = to_real("--layers", f[0]);
        l.poi = to_real("--layers", f[1]);
        l.ganma = to_real("--layers", f[2]);
        if (f.size() == 5) {
            l.phi = to_real("--layers", f[3]);
            l.c = to_real("--layers", f[4]);
        }
        l.strength = f.size() == 5;
        layers.push_back(l);
    }
    if (layers.empty()) bad_option("--layers: no layer given");
    return layers;
}

// The options that take a value (--gravity and --help take none).
bool takes_value(const std::string& a) {
    static const char* const kOptions[] = {
        "--nx", "--ny", "--width", "--height", "--layers", "--layer-rows", "--surface-load", "--load-from",
        "--load-to", "--prescribed-velocity", "--vel-from", "--vel-to", "--analysis", "--soils", "--water-table",
        "--side-heads", "--rain", "--steps", "--dt", "--end-time", "--output-every", "--force-dot", "--normsr",
        "--kasoku", "--output-nodes", "--output-elements", "--tolerance", "--slope", "--slope-rows", "--penalty",
        "--out"};
    for (const char* o : kOptions)
        if (a == o) return true;
    return false;
}

Options parse(int argc, char** argv) {
    Options o;
    bool have_q = false, have_v = false;
    bool have_vfrom = false, have_vto = false;
    double vfrom = 0.0, vto = 0.0;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage << gen_model_help::kHelp << kRelaxationHelp;
            std::exit(0);
        }
        if (a == "--gravity") {
            o.gravity = true;
            continue;
        }
        if (!takes_value(a)) bad_option("unknown option " + a);
        if (k + 1 >= argc) bad_option("option " + a + " needs a value");
        std::string v = argv[++k];
        if (a == "--nx") o.nx = to_int(a, v);
        else if (a == "--ny") o.ny = to_int(a, v);
        else if (a == "--width") o.width = to_real(a, v);
        else if (a == "--height") o.height = to_real(a, v);
        else if (a == "--layers") o.layers = parse_layers(v);
        else if (a == "--layer-rows") {
            o.layer_rows.clear();
            for (const std::string& r : split(v, ',')) o.layer_rows.push_back(to_int(a, r));
        } else if (a == "--surface-load") { o.q = to_real(a, v); have_q = true; }
        else if (a == "--load-from") { o.from = to_real(a, v); o.have_from = true; }
        else if (a == "--load-to") { o.to = to_real(a, v); o.have_to = true; }
        else if (a == "--prescribed-velocity") { o.v = to_real(a, v); have_v = true; }
        else if (a == "--vel-from") { vfrom = to_real(a, v); have_vfrom = true; }
        else if (a == "--vel-to") { vto = to_real(a, v); have_vto = true; }
        else if (a == "--analysis") o.analysis = to_int(a, v);
        else if (a == "--soils") { o.soils = parse_soils(v); o.have_soils = o.water_options = true; }
        else if (a == "--water-table") { o.water_table = to_real(a, v); o.have_water_table = o.water_options = true; }
        else if (a == "--side-heads") {
            std::vector<std::string> f = split(v, ',');
            if (f.size() != 2) bad_option("--side-heads needs HL,HR");
            o.head_left = to_real(a, f[0]);
            o.head_right = to_real(a, f[1]);
            o.side_heads = o.seepage_options = true;
        } else if (a == "--rain") { o.rain = to_real(a, v); o.seepage_options = true; }
        else if (a == "--steps") { o.steps = to_int(a, v); o.have_steps = true; }
        else if (a == "--dt") { o.dt = to_real(a, v); o.have_dt = true; }
        else if (a == "--end-time") { o.end_time = to_real(a, v); o.have_end_time = o.dynamic_options = true; }
        else if (a == "--output-every") { o.output_every = to_int(a, v); o.dynamic_options = true; }
        else if (a == "--force-dot") { o.force_dot = to_real(a, v); o.dynamic_options = true; }
        else if (a == "--normsr") { o.normsr = to_real(a, v); o.dynamic_options = true; }
        else if (a == "--kasoku") { o.kasoku = to_real(a, v); o.dynamic_options = true; }
        else if (a == "--output-nodes" || a == "--output-elements") {
            std::vector<int>& list = a == "--output-nodes" ? o.output_nodes : o.output_elements;
            list.clear();
            for (const std::string& n : split(v, ',')) list.push_back(to_int(a, n));
            o.dynamic_options = true;
        }
        else if (a == "--tolerance") { o.tolerance = to_real(a, v); o.have_tolerance = true; }
        else if (a == "--slope") {
            std::vector<std::string> f = split(v, ',');
            if (f.size() != 3) bad_option("--slope needs H,ANGLE,XTOE");
            o.slope = true;
            o.slope_h = to_real(a, f[0]);
            o.slope_angle = to_real(a, f[1]);
            o.slope_toe = to_real(a, f[2]);
        } else if (a == "--slope-rows") o.slope_rows = to_int(a, v);
        else if (a == "--penalty") o.penalty = to_real(a, v);
        else if (a == "--out") o.out = v;
        else bad_option("unknown option " + a);
    }

    if (have_q && have_v)
        bad_option("--surface-load and --prescribed-velocity cannot be combined");
    if (have_q) {
        if (!o.have_from || !o.have_to) bad_option("--surface-load needs --load-from and --load-to");
        o.load = LoadKind::Pressure;
    } else if (o.have_from || o.have_to) {
        bad_option("--load-from/--load-to need --surface-load");
    }
    if (have_v) {
        if (!have_vfrom || !have_vto)
            bad_option("--prescribed-velocity needs --vel-from and --vel-to");
        o.load = LoadKind::Velocity;
        o.from = vfrom;
        o.to = vto;
        o.have_from = o.have_to = true;
    } else if (have_vfrom || have_vto) {
        bad_option("--vel-from/--vel-to need --prescribed-velocity");
    }
    return o;
}

// True when `v` printed as Fw.d keeps within w columns.
bool fits(double v, int w, int d) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", d, v);
    return n > 0 && n <= w;
}

void check_real(const char* what, double v, int w, int d) {
    if (!fits(v, w, d)) {
        std::ostringstream m;
        m << "gen_model: " << what << " = " << v << " does not fit its F" << w << "." << d
          << " field of the model file";
        input_error(m.str());
    }
}

// A rigid-plastic analysis needs a load for its iteration to normalise:
// bearing capacity the load its factor multiplies (Load 1), slope stability
// any load. Without one the run stops after the elastic analysis; refuse the
// model here. A level ground under its own weight alone cannot fail (no
// isochoric flow of it does work against gravity): warn.
void check_rigid_plastic_load(const Options& o) {
    const int a = std::abs(o.analysis);
    if (a == 3 && o.load == LoadKind::None)
        bad_option("--analysis " + std::to_string(o.analysis) +
                   ": a bearing capacity analysis multiplies Load 1 by its load factor; give it one with "
                   "--surface-load or --prescribed-velocity");
    if (a == 4 && o.load == LoadKind::None && !o.gravity)
        bad_option("--analysis " + std::to_string(o.analysis) +
                   ": nothing loads the ground; a slope stability analysis needs --gravity (with a --slope) or "
                   "a surface load");
    if (a == 4 && o.load == LoadKind::None && !o.slope)
        std::cerr << "gen_model: warning: a level ground under its own weight has no collapse mechanism, so its "
                     "safety factor does not settle; add a --slope or a surface load\n";
}

// The rigid-plastic analyses (static and dynamic) rest on the strength of
// every layer: a layer given as E,poi,gamma would silently take the default
// phi = 30 and c = 10, so they need all five values. The elastic and seepage
// analyses echo phi and c without using them.
void check_layer_strengths(const Options& o) {
    const int a = std::abs(o.analysis);
    if (a != 3 && a != 4 && a != 5) return;
    for (std::size_t k = 0; k < o.layers.size(); ++k)
        if (!o.layers[k].strength)
            bad_option("--layers: layer " + std::to_string(k + 1) + " gives E,poi,gamma only; the rigid-plastic "
                       "analysis --analysis " + std::to_string(o.analysis) + " needs its strength too: "
                       "E,poi,gamma,phi,c");
}

// Rounds v to `digits` significant digits.
double round_significant(double v, int digits) {
    if (!(v > 0.0)) return v;
    const double scale = std::pow(10.0, digits - 1 - static_cast<int>(std::floor(std::log10(v))));
    return std::round(v * scale) / scale;
}

// The largest power 1, 2 or 5 times a power of ten that does not exceed v.
double round_down_125(double v) {
    const double e = std::pow(10.0, std::floor(std::log10(v)));
    const double m = v / e;
    return (m >= 5.0 ? 5.0 : m >= 2.0 ? 2.0 : 1.0) * e;
}

// The mesh of the model: nodes, elements, constraints and the loaded strip.
struct Plan {
    int npm = 0, nem = 0, nbm = 0, nmat = 0;
    std::vector<double> x, y;                 // node n at index n - 1
    std::vector<std::array<int, 5>> elems;    // four corners and the material
    std::vector<std::array<int, 3>> cons;     // node, x fixed, y fixed
    std::vector<int> strip;                   // loaded surface nodes, left to right
    int nseg1 = 0;
    int nbph = 0, nstep = 1;  // rain-surface edges, time steps
    std::vector<int> outsteps{1};  // output-step list
    double penalty = 0.0;
    double deform_dt = 0.0;  // "Time change" of a deformation variant (-3, -4)
    int deform_steps = 0;    // and its number of steps
};

// Default "Time change" of a deformation variant (-3, -4). The analysis has
// no time scale: its velocities are scaled so that the loads do unit power,
// and every step moves the nodes by velocity x "Time change". The velocity
// of the fastest node is estimated from that normalisation: 1 / P for a
// pressure strip of total load P (measured: about 1.5 / P under a footing),
// the prescribed velocity itself, and 10 / (P + W) in slope stability, whose
// normalisation takes the weight W of the whole ground while only a part of
// it moves (measured: about 7 / W for a 45 degree slope). The step moves that
// node by 1/50 of the smallest element edge, rounded down to 1, 2 or 5 times
// a power of ten.
double deformation_time_step(const Options& o, const Plan& p, double weight) {
    double hmin = 0.0;
    for (const auto& el : p.elems)
        for (int k = 0; k < 4; ++k) {
            const auto a = static_cast<std::size_t>(el[k] - 1);
            const auto b = static_cast<std::size_t>(el[(k + 1) % 4] - 1);
            const double h = std::hypot(p.x[b] - p.x[a], p.y[b] - p.y[a]);
            if (hmin == 0.0 || h < hmin) hmin = h;
        }
    const double load = o.load == LoadKind::Pressure ? std::fabs(o.q) * (o.to - o.from) : 0.0;
    double v = 0.0;
    if (o.load == LoadKind::Velocity) v = std::fabs(o.v);
    else if (std::abs(o.analysis) == 3) v = 1.0 / load;
    else v = 10.0 / (load + weight);
    return round_down_125(hmin / 50.0 / v);
}

Plan plan_model(const Options& o) {
    if (o.nx < 1 || o.ny < 1) bad_option("--nx and --ny must be at least 1");
    if (!(o.width > 0.0) || !(o.height > 0.0)) bad_option("--width and --height must be positive");
    const int nx = o.nx, ny = o.ny;
    const double dx = o.width / nx;

    // Upper ground of a slope: nxu columns (those of the lower ground left of
    // the toe) and nyu rows.
    int nxu = 0, nyu = 0;
    if (o.slope) {
        if (!(o.slope_h > 0.0)) bad_option("--slope: the height must be positive");
        if (!(o.slope_angle > 0.0 && o.slope_angle <= 90.0)) bad_option("--slope: the angle must lie in (0, 90] degrees");
        nxu = static_cast<int>(std::lround(o.slope_toe / dx));
        if (nxu < 1 || nxu >= nx) bad_option("--slope: the toe must lie inside the ground, at least one element from either side");
        const double run = o.slope_angle == 90.0 ? 0.0 : o.slope_h / std::tan(o.slope_angle * 3.141592653589793 / 180.0);
        if (!(run < nxu * dx)) bad_option("--slope: the face reaches past x = 0; move the toe right or steepen the slope");
        nyu = o.slope_rows > 0 ? o.slope_rows : std::max(1, static_cast<int>(std::lround(o.slope_h / (o.height / ny))));
    }

    // Node, element and constraint numbers are written in five-column integer
    // fields; a model that does not fit them cannot be read back.
    const long npm = static_cast<long>(nx + 1) * (ny + 1) + static_cast<long>(nxu + 1) * nyu;
    const long nem = static_cast<long>(nx) * ny + static_cast<long>(nxu) * nyu;
    if (npm > 99999 || nem > 99999) {
        std::ostringstream m;
        m << "gen_model: " << npm << " nodes and " << nem
          << " elements: node and element numbers are five-column fields of the model file,"
             " so at most 99999 of each fit (--nx 315 --ny 315 is the largest square mesh)";
        input_error(m.str());
    }
    check_real("--width", o.width, 15, 5);
    check_real("--height", o.height, 15, 5);
    if (o.slope) check_real("--slope height", o.height + o.slope_h, 15, 5);

    const int nl = static_cast<int>(o.layers.size());
    if (nl > 99999) bad_option("--layers: too many layers");
    for (int k = 0; k < nl; ++k) {
        const Layer& l = o.layers[k];
        std::string tag = "layer " + std::to_string(k + 1);
        if (!(l.e > 0.0)) bad_option(tag + ": E must be positive");
        if (!(l.poi > -1.0 && l.poi < 0.5)) bad_option(tag + ": poi must lie between -1 and 0.5");
        if (l.ganma < 0.0) bad_option(tag + ": gamma must not be negative");
        if (!(l.phi >= 0.0 && l.phi < 90.0)) bad_option(tag + ": phi must lie in [0, 90) degrees");
        if (l.c < 0.0) bad_option(tag + ": c must not be negative");
        check_real((tag + " E").c_str(), l.e, 15, 5);
        check_real((tag + " poi").c_str(), l.poi, 15, 5);
        check_real((tag + " phi").c_str(), l.phi, 10, 5);
        check_real((tag + " c").c_str(), l.c, 15, 5);
        check_real((tag + " gamma").c_str(), l.ganma, 10, 5);
    }

    // Layers by element rows from the surface down (the upper ground first).
    const int nrows = ny + nyu;
    std::vector<int> rows = o.layer_rows;
    if (rows.empty()) {
        if (nrows < nl) bad_option("--ny must be at least the number of layers");
        rows.assign(nl, nrows / nl);
        rows.back() += nrows % nl;  // the bottom layer takes the remainder
    }
    if (static_cast<int>(rows.size()) != nl)
        bad_option("--layer-rows must give one row count per layer");
    long sum = 0;
    for (int r : rows) {
        if (r < 1) bad_option("--layer-rows: every layer needs at least one element row");
        sum += r;
    }
    if (sum != nrows) bad_option(o.slope ? "--layer-rows must add up to --ny plus the rows of the slope"
                                         : "--layer-rows must add up to --ny");
    std::vector<int> mat_of_row(static_cast<std::size_t>(nrows));  // row 0 = bottom row
    for (int k = 0, top = 0; k < nl; ++k)
        for (int r = 0; r < rows[k]; ++r, ++top) mat_of_row[nrows - 1 - top] = k + 1;

    Plan p;
    p.nmat = nl;
    // Lower ground: node (i, j) is j (nx + 1) + i + 1.
    auto node = [&](int i, int j) {
        if (j <= ny) return j * (nx + 1) + i + 1;
        return (ny + 1) * (nx + 1) + (j - ny - 1) * (nxu + 1) + i + 1;
    };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            p.x.push_back(o.width * i / nx);
            p.y.push_back(o.height * j / ny);
        }
    const double tan_face = std::tan(o.slope_angle * 3.141592653589793 / 180.0);
    for (int j = ny + 1; j <= ny + nyu; ++j) {
        const double h = o.slope_h * (j - ny) / nyu;
        const double xface = o.slope_angle == 90.0 ? nxu * dx : nxu * dx - h / tan_face;
        for (int i = 0; i <= nxu; ++i) {
            p.x.push_back(xface * i / nxu);
            p.y.push_back(o.height + h);
        }
    }
    for (int j = 0; j < ny + nyu; ++j) {
        const int ncol = j < ny ? nx : nxu;
        for (int i = 0; i < ncol; ++i)
            p.elems.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1), mat_of_row[j]});
    }
    // Constraints: the bottom fixed, the sides on rollers.
    for (int i = 0; i <= nx; ++i) p.cons.push_back({node(i, 0), 1, 1});
    for (int j = 1; j <= ny + nyu; ++j) {
        p.cons.push_back({node(0, j), 1, 0});
        if (j <= ny) p.cons.push_back({node(nx, j), 1, 0});
    }
    p.npm = static_cast<int>(npm);
    p.nem = static_cast<int>(nem);
    p.nbm = 0;
    for (const auto& c : p.cons) p.nbm += c[1] + c[2];

    if (o.load != LoadKind::None) {
        const char* what = o.load == LoadKind::Pressure ? "--load-from/--load-to" : "--vel-from/--vel-to";
        if (o.slope) bad_option(std::string(what) + ": a strip on a slope model is not written by gen_model");
        if (!(o.from >= 0.0 && o.to <= o.width && o.from < o.to))
            bad_option(std::string(what) + ": need 0 <= from < to <= width");
        // The strip runs between the surface nodes nearest to its two ends.
        const int i0 = static_cast<int>(std::lround(o.from / dx));
        const int i1 = static_cast<int>(std::lround(o.to / dx));
        if (i1 <= i0)
            bad_option(std::string(what) + ": the strip is narrower than one element; refine --nx");
        for (int i = i0; i <= i1; ++i) p.strip.push_back(node(i, ny));
        p.nseg1 = i1 - i0;
        const double val = o.load == LoadKind::Pressure ? -o.q : o.v;
        const char* vname = o.load == LoadKind::Pressure ? "--surface-load" : "--prescribed-velocity";
        check_real(vname, val, 15, 5);
        if (std::fabs(val) < 0.5e-5) bad_option(std::string(vname) + ": the value is zero in the F15.5 field");
    }

    if (o.analysis != 1 && o.analysis != 2 && std::abs(o.analysis) != 3 && std::abs(o.analysis) != 4 &&
        std::abs(o.analysis) != 5)
        bad_option("--analysis must be one of 1, 2, 3, -3, 4, -4, 5, -5");
    check_rigid_plastic_load(o);
    check_layer_strengths(o);
    const bool dynamic = std::abs(o.analysis) == 5;
    const bool deformation = o.analysis == -3 || o.analysis == -4;
    if (o.analysis != 2 && !dynamic && o.seepage_options)
        bad_option("--side-heads and --rain belong to a seepage model (--analysis 2) or a dynamic one with "
                   "ground water (--analysis 5, -5 with --water-table)");
    if (dynamic && o.water_options && !o.have_water_table)
        bad_option("--soils in a dynamic model needs --water-table");
    if (dynamic && o.seepage_options && !o.have_water_table)
        bad_option("--side-heads and --rain in a dynamic model need --water-table");
    if (o.analysis != 2 && !dynamic && !deformation && (o.have_steps || o.have_dt))
        bad_option("--steps and --dt belong to a seepage (--analysis 2), deformation (--analysis -3, -4) or "
                   "dynamic (--analysis 5, -5) model");
    if (!dynamic && o.dynamic_options)
        bad_option("--end-time, --output-every, --output-nodes, --output-elements, --force-dot, --normsr and "
                   "--kasoku belong to a dynamic model (--analysis 5 or -5)");
    const bool static_analysis = std::abs(o.analysis) == 3 || std::abs(o.analysis) == 4;
    if (o.water_options && o.analysis != 2 && !static_analysis && !dynamic)
        bad_option("--soils and --water-table belong to a seepage model (--analysis 2) or a static or dynamic "
                   "one with ground water (--analysis 3, -3, 4, -4, 5, -5)");
    if (static_analysis && o.have_soils && !o.have_water_table)
        bad_option("--soils in a static model needs --water-table");
    if (o.water_options) {
        if (o.soils.size() != 1 && o.soils.size() != o.layers.size())
            bad_option("--soils must give one soil, or one per layer");
        for (std::size_t k = 0; k < o.soils.size(); ++k) {
            const Soil& v = o.soils[k];
            const std::string tag = "--soils: soil " + std::to_string(k + 1);
            if (!(v.ks > 0.0)) bad_option(tag + ": ks must be positive");
            if (!(v.Ss >= 0.0)) bad_option(tag + ": Ss must not be negative");
            if (!(v.SIs > v.SIr && v.SIr >= 0.0 && v.SIs <= 1.0))
                bad_option(tag + ": need 0 <= SIr < SIs <= 1");
            if (!(v.Alf > 0.0)) bad_option(tag + ": Alf must be positive");
            if (!(v.n > 1.0)) bad_option(tag + ": n must be greater than 1");
        }
    }
    if (o.analysis == 2 || (dynamic && o.have_water_table)) {
        if (o.rain < 0.0) bad_option("--rain must not be negative");
        check_real("--water-table", o.water_table, 15, 5);
        check_real("--rain", o.rain, 15, 5);
        if (o.rain > 0.0 && o.rain < 0.5e-5) bad_option("--rain: the value is zero in the F15.5 field");
        if (o.side_heads) {
            check_real("--side-heads", o.head_left, 15, 5);
            check_real("--side-heads", o.head_right, 15, 5);
        }
        p.nbph = o.rain > 0.0 ? o.nx : 0;
    }
    if (o.analysis == 2) {
        if (o.steps < 1 || o.steps > 999999) bad_option("--steps must lie in 1..999999");
        if (!(o.dt > 0.0)) bad_option("--dt must be positive");
        if (!(o.tolerance > 0.0)) bad_option("--tolerance must be positive");
        p.nstep = o.have_steps ? o.steps : kSeepageSteps;
        p.outsteps = {p.nstep};
    }
    if (dynamic) {
        if (o.steps < 1 || o.steps > 999999) bad_option("--steps must lie in 1..999999");
        if (!(o.dt > 0.0)) bad_option("--dt must be positive");
        check_real("--dt", o.dt, 10, 6);
        if (o.dt < 0.5e-6) bad_option("--dt: the value is zero in the F10.6 field");
        if (o.have_end_time) check_real("--end-time", o.end_time, 10, 4);
        if (o.output_every < 0) bad_option("--output-every must not be negative");
        check_real("--force-dot", o.force_dot, 10, 6);
        if (o.normsr < 0.0 || (o.normsr > 0.0 && o.normsr < 0.5e-6)) bad_option("--normsr must be at least 1e-6");
        check_real("--normsr", o.normsr, 10, 6);
        if (!(o.kasoku >= 0.0 && o.kasoku <= 1.0)) bad_option("--kasoku must lie in (0, 1]");
        check_real("--kasoku", o.kasoku, 10, 4);
        for (int n : o.output_nodes)
            if (n < 1 || n > p.npm) bad_option("--output-nodes: node " + std::to_string(n) + " is not in the model");
        for (int e : o.output_elements)
            if (e < 1 || e > p.nem)
                bad_option("--output-elements: element " + std::to_string(e) + " is not in the model");
        if (o.output_nodes.size() > 99999 || o.output_elements.size() > 99999)
            bad_option("--output-nodes, --output-elements: at most 99999 entries");
        p.nstep = o.steps;
        p.outsteps.clear();
        if (o.output_every > 0)
            for (int k = o.output_every; k <= p.nstep; k += o.output_every) p.outsteps.push_back(k);
        if (p.outsteps.empty() || p.outsteps.back() != p.nstep) p.outsteps.push_back(p.nstep);
    }
    if (!(o.tolerance > 0.0)) bad_option("--tolerance must be positive");
    if (o.slope && o.analysis == 2) bad_option("--slope: a seepage model on a slope is not written by gen_model");
    if (o.penalty < 0.0) bad_option("--penalty must be positive");

    // Penalty: the plastic stiffness of a soil of strength k deforming at the
    // strain rate of the normalised field is about k P L (P the load the
    // normalisation acts on, L the size of the ground), or k L / v when the
    // velocity v is prescribed; the penalty on the volume change stands 1e3
    // above it, enough to keep the flow isochoric without spoiling the
    // conditioning.
    const double size = o.height + (o.slope ? o.slope_h : 0.0);
    double k = 0.0, weight = 0.0;
    for (const Layer& l : o.layers)
        k = std::max(k, l.c + l.ganma * size * std::tan(l.phi * 3.141592653589793 / 180.0));
    if (o.gravity) {
        double area = o.width * o.height;
        if (o.slope) {
            const double run = o.slope_angle == 90.0 ? 0.0 : o.slope_h / tan_face;
            area += (nxu * dx - 0.5 * run) * o.slope_h;
        }
        double g = 0.0;
        for (const Layer& l : o.layers) g = std::max(g, l.ganma);
        weight = g * area;
    }
    double scale = 0.0;
    // In a dynamic run the velocities are those of the physical motion,
    // which the ground outside its failing zone keeps near the floor "Norm
    // of strain rate": the plastic stiffness is about k / normsr.
    if (dynamic) scale = k / (o.normsr > 0.0 ? o.normsr : kDynamicNormsr);
    else if (o.load == LoadKind::Velocity) scale = k * size / std::fabs(o.v);
    else scale = k * size * (weight + (o.load == LoadKind::Pressure ? std::fabs(o.q) * (o.to - o.from) : 0.0));
    if (!(scale > 0.0)) scale = 1.0;
    p.penalty = o.penalty > 0.0 ? o.penalty : 1.0e3 * scale;
    if (deformation) {
        if (o.have_steps && (o.steps < 1 || o.steps > 999)) bad_option("--steps must lie in 1..999 for -3, -4");
        if (o.have_dt && !(o.dt > 0.0)) bad_option("--dt must be positive");
        p.deform_steps = o.have_steps ? o.steps : 25;
        p.deform_dt = o.have_dt ? round_significant(o.dt, 4) : deformation_time_step(o, p, weight);
    }
    return p;
}

double water_table(const Options& o) { return o.water_table >= 0.0 ? o.water_table : 0.5 * o.height; }

// The seepage block: options, theta weight, soils, the side heads, the water
// table (heads h = Y - y), the rain surface.
void write_seepage_block(const Options& o, const Plan& p, rec::Unit& f) {
    const int nx = o.nx, ny = o.ny;
    auto node = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
    auto flag = [](bool last) { return last ? "E" : " "; };
    int iseep[10] = {};
    iseep[0] = o.side_heads ? 1 : 0;
    iseep[1] = o.rain > 0.0 ? 1 : 0;
    static const rec::Layout Liseep("(10I5)");
    f.write(Liseep, {std::span<const int>(iseep, 10)});
    static const rec::Layout Lomega("(F10.5)");
    f.write(Lomega, {1.0});  // fully implicit
    static const rec::Layout Lsoil("(A1,I4,1P,7E10.3)");
    for (int m = 1; m <= p.nmat; ++m) {
        const Soil& v = o.soils.size() == 1 ? o.soils[0] : o.soils[m - 1];
        f.write(Lsoil, {flag(m == p.nmat), m, v.ks, v.Ss, 0.0, v.SIs, v.SIr, v.Alf, v.n});
    }
    if (o.side_heads) {
        // Side nodes below their reservoir level, bottom up, left then right.
        std::vector<std::pair<int, double>> fixed;
        for (int j = 0; j <= ny; ++j) {
            const double y = o.height * j / ny;
            if (y <= o.head_left) fixed.push_back({node(0, j), o.head_left - y});
            if (y <= o.head_right) fixed.push_back({node(nx, j), o.head_right - y});
        }
        if (fixed.empty()) bad_option("--side-heads: both levels lie below the ground");
        static const rec::Layout Lhead("(A1,I5,F15.5,I5,F10.3)");
        for (std::size_t k = 0; k < fixed.size(); ++k)
            f.write(Lhead, {flag(k + 1 == fixed.size()), fixed[k].first, fixed[k].second, 0, 0.0});
    }
    static const rec::Layout Lline("(F15.5,I6)");
    f.write(Lline, {water_table(o), 1});
    if (o.rain > 0.0) {
        static const rec::Layout Ledge("(A1,2I5)");
        for (int i = 0; i < nx; ++i) f.write(Ledge, {flag(i + 1 == nx), node(i, ny), node(i + 1, ny)});
    }
}

// The Uw & Se block of a static model with ground water: Sis and Sir per
// material, then Se and the pressure head per element (Y - y at its centre).
void write_uw_se_block(const Options& o, const Plan& p, rec::Unit& f) {
    static const rec::Layout Lhead("(A)");
    static const rec::Layout Lmat("(I5,2F10.5)");
    static const rec::Layout Lel("(I5,1P,2E30.15)");
    auto soil = [&](int m) -> const Soil& { return o.soils.size() == 1 ? o.soils[0] : o.soils[static_cast<std::size_t>(m - 1)]; };
    f.write(Lhead, {std::string(19, ' ') + "---Sis---" + std::string(21, ' ') + "---Sir---  "});
    for (int m = 1; m <= p.nmat; ++m) f.write(Lmat, {m, soil(m).SIs, soil(m).SIr});
    f.write(Lhead, {std::string(20, ' ') + "---Se---" + std::string(21, ' ') + "---Pres--- "});
    for (int e = 1; e <= p.nem; ++e) {
        const auto& el = p.elems[static_cast<std::size_t>(e - 1)];
        double yc = 0.0;
        for (int k = 0; k < 4; ++k) yc += 0.25 * p.y[static_cast<std::size_t>(el[k] - 1)];
        const double h = o.water_table - yc;
        const Soil& v = soil(el[4]);
        const double se = h >= 0.0 ? 1.0 : std::pow(1.0 + std::pow(v.Alf * -h, v.n), -(1.0 - 1.0 / v.n));
        f.write(Lel, {e, se, h});
    }
}

// The side files of the seepage input, next to the model file.
void write_side_files(const Options& o, const Plan& p, rec::Units& units) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(o.out).parent_path();
    rec::Unit& rain = units.open(2, (dir / "in_rain.dat").string(), rec::Status::Replace);
    if (o.rain > 0.0) {
        static const rec::Layout Lrain("(F15.5)");
        for (int k = 1; k <= p.nstep; ++k) rain.write(Lrain, {o.rain});
    }
    units.open(3, (dir / "inial_ph.dat").string(), rec::Status::Replace);
    units.open(4, (dir / "time_ph.dat").string(), rec::Status::Replace);
}

void write_model(const Options& o, const Plan& p, rec::Unit& f) {
    auto flag = [](bool last) { return last ? "E" : " "; };

    // ---- header counts ----
    static const rec::Layout Lh1("(6I5)");
    static const rec::Layout L2I5("(2I5)");
    static const rec::Layout Lh4("(5I5)");
    static const rec::Layout Lh5("(I5,I10)");
    static const rec::Layout Lh6("(3I5)");
    f.write(Lh1, {p.npm, p.nem, p.nbm, p.nmat, p.nseg1, 0});
    f.write(L2I5, {0, 0});            // no joint elements
    f.write(L2I5, {0, 0});            // no edge-resistance pairs
    f.write(Lh4, {0, 0, 0, 0, 0});    // no beams
    f.write(Lh5, {p.nbph, p.nstep});  // rain edges; time steps
    f.write(Lh6, {static_cast<int>(o.output_nodes.size()), static_cast<int>(o.output_elements.size()), 0});

    // ---- output-step list ----
    static const rec::Layout Lstep("(A1,I9)");
    for (std::size_t k = 0; k < p.outsteps.size(); ++k)
        f.write(Lstep, {flag(k + 1 == p.outsteps.size()), p.outsteps[k]});

    // ---- analysis conditions ----
    int icon[31] = {};
    icon[1] = o.analysis;
    icon[2] = 1;  // Drucker-Prager
    icon[3] = o.gravity ? 1 : 0;
    // Ground water: a static model reads its heads from the Uw & Se block, a
    // dynamic one runs a seepage step in every time step.
    const bool static_water = o.have_water_table && o.analysis != 2 && std::abs(o.analysis) != 5;
    const bool dynamic_water = o.have_water_table && std::abs(o.analysis) == 5;
    icon[6] = static_water || dynamic_water ? 1 : 0;
    icon[4] = o.load == LoadKind::Pressure ? 1 : o.load == LoadKind::Velocity ? 3 : 0;
    static const rec::Layout Licon("(10I5)");
    for (int r = 0; r < 3; ++r)
        f.write(Licon, {std::span<const int>(icon + 1 + 10 * r, 10)});

    // ---- MAIN PARAMETER: kasoku, normsr, sfrate, normdl, penalty, nlconv,
    //      incl, hon, ngauss ----
    // (a seepage model takes its Picard tolerance and time step in exponent
    // form, which the F10.0 fields of the reader accept)
    const bool seepage = o.analysis == 2;
    static const rec::Layout Lmain("(F10.4,F10.6,F10.4,F10.6,1P,2E10.3,0P,F10.4,F10.4,I5)");
    const double nlconv = seepage && !o.have_tolerance ? 1e-4 : o.tolerance;
    // Relaxation weights ("Kasoku coefficient", "Safety factor rate"): 0.5
    // settles a frictionless soil quickly, but with friction the secant
    // iteration of the rigid-plastic analyses can swing between two values
    // at 0.5 and still at 0.2 (a 45 degree slope with c = 10, phi = 30, a
    // footing on phi = 30); 0.1 brings it down steadily.
    bool friction = false;
    for (const Layer& l : o.layers) friction = friction || l.phi > 0.0;
    const bool rigid_plastic = std::abs(o.analysis) == 3 || std::abs(o.analysis) == 4;
    const double relax = rigid_plastic && friction ? kFrictionalRelax : 0.5;
    const bool dyn = std::abs(o.analysis) == 5;
    const double kasoku = !dyn ? relax : o.kasoku > 0.0 ? o.kasoku : kDynamicKasoku;
    const double normsr = !dyn ? 1.0e-6 : o.normsr > 0.0 ? o.normsr : kDynamicNormsr;
    f.write(Lmain, {kasoku, normsr, relax, 1.0e-6, p.penalty, nlconv, 0.0, 2.0, 2});
    // ---- Deformation information: dtime, etime, fdot, wtheta, cconv, dismax ----
    static const rec::Layout Ldef("(F10.6,F10.4,F10.6,F10.4,F10.6,F10.6)");
    static const rec::Layout LdefS("(1P,E10.3,0P,F10.4,F10.6,F10.4,F10.6,F10.6)");
    // The default seepage step: 600 s, echoed in full in its F10.6 field.
    const double dt = seepage && !o.have_dt ? kSeepageDt : o.dt;
    const bool dynamic = std::abs(o.analysis) == 5;
    // A dynamic run ends after its last step (End time a little short of
    // the end of step nstep, so that rounding cannot add a step).
    const double etime = !dynamic ? 1.0 : o.have_end_time ? o.end_time : (p.nstep - 0.5) * o.dt;
    if (p.deform_steps > 0) {
        // A deformation variant runs its steps while the time has not passed
        // "End time": half a step short of the last one.
        static const rec::Layout LdefD("(1P,2E10.3,0P,F10.6,F10.4,F10.6,F10.6)");
        f.write(LdefD, {p.deform_dt, (p.deform_steps - 0.5) * p.deform_dt, 0.0, 1.4, 0.1, 0.01});
    } else {
        f.write(seepage ? LdefS : Ldef, {dt, etime, dynamic ? o.force_dot : 0.0, 1.4, 0.1, 0.01});
    }
    // ---- segmentation (echo only) ----
    static const rec::Layout Lseg("(F10.1,I10)");
    f.write(Lseg, {0.0, 0});

    // ---- strength-down table: a = the layer's strength, no softening ----
    static const rec::Layout Lsd("(A1,I5,I3,4F20.10)");
    for (int m = 1; m <= p.nmat; ++m) {
        const Layer& l = o.layers[m - 1];
        const double a[4] = {0.0, l.phi, l.phi, l.c};
        for (int k = 1; k <= 3; ++k)
            f.write(Lsd, {flag(m == p.nmat && k == 3), m, k, a[k], 0.0, 0.0, 0.0});
    }

    // ---- output lists (dynamic histories) ----
    static const rec::Layout Lentry("(I5)");
    for (int n : o.output_nodes) f.write(Lentry, {n});
    for (int e : o.output_elements) f.write(Lentry, {e});

    // ---- solver parameters: minimum-degree ordering (on these meshes the
    //      fastest whole solve: nested dissection costs more to compute than
    //      it saves in the factorization), two refinement steps, pivot
    //      perturbation 1e-8, one right-hand side, real symmetric positive
    //      definite matrix ----
    static const int ipar[13] = {1, 0, 0, 0, 0, 0, 2, 8, 0, 0, 1, 1, 2};
    static const rec::Layout Lipar("(13I3)");
    f.write(Lipar, {std::span<const int>(ipar, 13)});

    // ---- materials ----
    static const rec::Layout Lmat("(A1,I5,2F15.5,2F10.5,F15.5,F10.5)");
    for (int m = 1; m <= p.nmat; ++m) {
        const Layer& l = o.layers[m - 1];
        f.write(Lmat, {flag(m == p.nmat), m, l.e, l.poi, l.phi, l.phi, l.c, l.ganma});
    }

    // ---- elements, counterclockwise from the bottom-left corner ----
    static const rec::Layout Lel("(A1,5I5,I6)");
    for (int e = 1; e <= p.nem; ++e) {
        const auto& el = p.elems[static_cast<std::size_t>(e - 1)];
        f.write(Lel, {flag(e == p.nem), e, el[0], el[1], el[2], el[3], el[4]});
    }

    // ---- nodes ----
    static const rec::Layout Lnode("(A1,I5,2F15.5)");
    for (int n = 1; n <= p.npm; ++n)
        f.write(Lnode, {flag(n == p.npm), n, p.x[static_cast<std::size_t>(n - 1)], p.y[static_cast<std::size_t>(n - 1)]});

    // ---- velocity constraints: bottom fixed, sides on rollers ----
    static const rec::Layout Lbc("(A1,3I5)");
    for (std::size_t k = 0; k < p.cons.size(); ++k)
        f.write(Lbc, {flag(k + 1 == p.cons.size()), p.cons[k][0], p.cons[k][1], p.cons[k][2]});

    // ---- Load 1: the strip on the surface, segment by segment ----
    if (o.load != LoadKind::None) {
        static const rec::Layout Lsegl("(A1,2I5)");
        static const rec::Layout Lval("(A1,I5,2F15.5)");
        const std::size_t ns = p.strip.size();
        for (std::size_t k = 0; k + 1 < ns; ++k) f.write(Lsegl, {flag(k + 2 == ns), p.strip[k], p.strip[k + 1]});
        // Pressure: intensity -q in y (kind 1 turns it into nodal forces);
        // velocity: the prescribed y velocity of every strip node.
        const double val = o.load == LoadKind::Pressure ? -o.q : o.v;
        for (std::size_t k = 0; k < ns; ++k) f.write(Lval, {flag(k + 1 == ns), p.strip[k], 0.0, val});
    }

    if (seepage || dynamic_water) write_seepage_block(o, p, f);
    if (static_water) write_uw_se_block(o, p, f);
}

int run(int argc, char** argv) {
    Options o = parse(argc, argv);
    Plan p = plan_model(o);
    rec::Units units;
    rec::Unit& f = units.open(1, o.out, rec::Status::Replace);
    write_model(o, p, f);
    if (o.analysis == 2 || (std::abs(o.analysis) == 5 && o.have_water_table)) write_side_files(o, p, units);
    units.flush_all();
    std::cout << "gen_model: wrote " << o.out << ": " << p.npm << " nodes, " << p.nem << " elements, " << p.nmat
              << (p.nmat == 1 ? " material, " : " materials, ") << p.cons.size() << " constrained nodes with "
              << p.nbm << " fixed directions";
    if (!p.strip.empty())
        std::cout << ", loaded surface nodes " << p.strip.front() << " to " << p.strip.back() << " (x "
                  << p.x[static_cast<std::size_t>(p.strip.front() - 1)] << " to "
                  << p.x[static_cast<std::size_t>(p.strip.back() - 1)] << ")";
    std::cout << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const geo::RunStop& s) {
        if (*s.what()) std::cerr << s.what() << "\n";
        return s.status();
    } catch (const std::exception& e) {
        std::cerr << "gen_model: " << e.what() << "\n";
        return 1;
    }
}
