// The long help of gen_model (--help): what every option does, its unit and
// its default. The short usage lines that bad command lines print stay in
// gen_model.cpp.
#pragma once

namespace gen_model_help {

// Holds the whole --help text of gen_model as one constant string, organised into the ground and
// mesh, loads, analysis and output, rigid-plastic, ground water and dynamic blocks. Being an
// inline const variable, it can be included by several translation units and still names a single
// object, so the header needs no source file of its own. The raw literal with the delimiter "help"
// lets the text carry double quotes, parentheses and backslash-free paths verbatim. The string
// opens with the newline that follows R"help( and ends with the newline before )help".
inline const char* const kHelp = R"help(
gen_model writes "2dyouso.dat", the model file of fem2d, for a structured
rectangular ground of four-node elements, optionally with a slope on top.
Nodes are numbered row by row from the bottom left (node (i, j), counted from
0, is j (nx + 1) + i + 1); the bottom is fixed, both sides are rollers (fixed
in x). Units are yours but must be consistent: the examples use kN, m and kPa
(unit weights in kN/m3) and seconds; the seepage examples use m and hours.
Worked examples with their commands: examples/*/README.md. The blocks of the
model file, for editing it by hand: docs/model-file.md.

Ground and mesh
  --nx N, --ny N       elements across and down the ground (default 40, 20)
  --width W            width of the ground, length (default 20)
  --height H           depth of the ground, length (default 10)
  --layers E,poi,gamma[,phi,c]:...
                       soil layers from the surface down: Young's modulus E
                       (stress), Poisson's ratio poi, unit weight gamma
                       (force/length^3), friction angle phi (degrees) and
                       cohesion c (stress) (default one layer
                       20000,0.3,18,30,10). E and poi serve the elastic
                       analysis that opens every run; phi and c the
                       rigid-plastic analyses (Drucker-Prager fitted to
                       Mohr-Coulomb in plane strain), which need all five
                       values of every layer. The elastic and seepage
                       analyses (1, 2) do not use phi and c: there a layer
                       may be E,poi,gamma, and the file holds phi 30 and
                       c 10 for it, echoed only
  --layer-rows r1,r2,...
                       element rows of each layer, surface first (default:
                       the rows shared evenly, the bottom layer taking the
                       remainder)
  --slope H,ANGLE,XTOE a slope of height H on top of the ground, its face
                       rising at ANGLE degrees (up to 90, a vertical cut)
                       from its toe at x = XTOE; the upper ground spans from
                       x = 0 to the face (default: no slope)
  --slope-rows N       element rows of the slope (default: rows as high as
                       those of the ground below)

Loads (a surface pressure or a pushed footing is "Load 1", the load that a
bearing capacity analysis multiplies by its load factor; gravity is not)
  --gravity            the soil's own weight, from gamma (default: off)
  --surface-load q --load-from x0 --load-to x1
                       a uniform pressure q (stress, positive pushes down) on
                       the surface between x = x0 and x = x1, snapped to the
                       nearest nodes; the program turns it into nodal forces.
                       A dynamic model holds it at q, or lets it grow at
                       --force-dot
  --prescribed-velocity v --vel-from x0 --vel-to x1
                       the surface nodes between x0 and x1 move down at the
                       vertical velocity v (length/time, negative = down): a
                       rigid smooth footing pushed into the ground

Analysis and output file
  --analysis A         "icon(1)": 1 elastic (default), 2 seepage flow,
                       3 bearing capacity, -3 bearing capacity deformation,
                       4 slope stability (strength reduction), -4 slope
                       stability deformation, 5 dynamic finite deformation,
                       -5 dynamic infinitesimal deformation
  --out FILE           the model file (default 2dyouso.dat); the side files
                       of a model with seepage ("in_rain.dat", "inial_ph.dat",
                       "time_ph.dat") are written next to it
  --tolerance T        "Non-linear converge", the convergence tolerance of
                       every iteration: in per cent for the rigid-plastic
                       factor iterations and the dynamic inner iterations
                       (default 0.1), a plain ratio of the change of the
                       heads for seepage (default 1e-4)

Rigid-plastic analyses (3, -3, 4, -4)
  Bearing capacity needs Load 1 (--surface-load or --prescribed-velocity):
  its factor multiplies it. Slope stability needs a load: --gravity (with a
  --slope: a level ground under its own weight has no collapse mechanism) or
  a surface load. gen_model refuses a model without one.
  --penalty P          "Penalty" on the plastic volume change (default: 1e3
                       times k P L, k the largest strength, P the load the
                       iteration normalises, L the height of the ground; see
                       examples/bearing/README.md)
  Relaxation weights ("Kasoku coefficient" for the velocities, "Safety factor
  rate" for the factor) and the strain-rate floor ("Norm of strain rate") are
  set by gen_model for the analysis and the soil: weights 0.5 for
  frictionless soils and 0.1 when a layer has friction (the reasons are at
  the end of this help); floor 1e-6 /time.
  --steps N, --dt DT   (-3, -4) deformation steps and their "Time change"
                       (time). The analysis has no time scale of its own: its
                       velocity field is scaled so that the loads do unit
                       power, and every step moves the nodes by velocity x
                       DT. Default: 25 steps whose DT moves the fastest node
                       by about 1/50 of the smallest element, from an
                       estimate of the velocity (1/P for a pressure strip of
                       total load P, |v| for a prescribed velocity, 10/(P + W)
                       for slope stability with W the weight of the ground),
                       so that the ground moves by about half an element in
                       all, far from turning an element over

Ground water
  --water-table Y      level of the water table (length, from the bottom of
                       the ground): heads Y - y below it, suction above it.
                       Seepage (2): the initial heads (default Y = half the
                       height). Static (3, -3, 4, -4): switches ground water
                       on; every element gets the pressure head and degree of
                       saturation of that hydrostatic field. Dynamic (5, -5):
                       switches ground water on; a seepage step runs in every
                       time step from that initial field
  --soils ks,Ss,SIs,SIr,Alf,n:...
                       van Genuchten-Mualem soil of each layer (one for all,
                       or one per layer): saturated conductivity ks
                       (length/time), specific storage Ss (1/length),
                       saturated and residual water content SIs and SIr,
                       Alf (1/length) and n (default 1e-5,1e-4,0.43,0.078,
                       3.6,1.56, a loamy soil in m and s). Static models use only
                       SIs, SIr, Alf and n
  --side-heads HL,HR   (2, 5, -5) reservoirs at the levels HL and HR (length)
                       against the left and right sides: every side node
                       below its reservoir level is held at the head of the
                       reservoir (default: no reservoir)
  --rain R             (2, 5, -5) rain of strength R (length/time) on the
                       whole surface in every time step; the rain strength
                       field has five decimals, so choose the time unit to
                       match (m and hours) (default: no rain)
  --steps N, --dt DT   (2) time steps and their length (time) (default 6
                       steps of 600, an hour in the seconds of the default
                       soil); the tables are listed at the last step. The
                       listing echoes the time step in an F10.6 field:
                       give it below 1000 (in hours for long runs)

Dynamic analyses (5, -5)
  --steps N            time steps (default 1)
  --dt DT              "Time change", the time step (time; default 0.01)
  --end-time T         "End time" (time; default just short of N x DT, so
                       that exactly N steps run)
  --output-every K     list results every K steps and at the last (default:
                       the last step only)
  --output-nodes n1,n2,...
                       nodes whose history files "file_node NNN.dat" are
                       written at the listed steps (default none)
  --output-elements e1,e2,...
                       elements with history files "file_element NNN.dat"
  --force-dot F        "Force dot": the surface load grows at F
                       (stress/time) (default 0: it stays at q)
  --normsr N           "Norm of strain rate", the strain-rate floor that
                       keeps the ground that does not yield stiff (1/time;
                       default 1e-3)
  --kasoku W           "Kasoku coefficient", the relaxation weight of the
                       accelerations (default 0.1)
  Earthquake input ("kh.dat", "kv.dat") is not written by gen_model: see
  examples/newmark.

Every model runs the elastic analysis first. gen_model checks that every
value fits its fixed-column field and that node and element numbers fit
five columns: at most 99,999 of each (--nx 315 --ny 315 is the largest
square mesh; 316 x 316 is refused).
)help";

}  // namespace gen_model_help
