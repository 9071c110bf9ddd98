 ======================
 = OUTPUT STEP NUMBER =
 ======================
E        1

 =====================
 = MODEL INFORMATION =
 =====================

 [Model data]
   npm    8   nem    2   nbm    4

 [Analysis condition]
   --1.Analysis--
       Slope stability analysis

   --2.Field function--
       Drucker-Prager

   --3.Gravty--
       Yes

   --4.Force--
       Stress boundary(Uniformly distributed)
       Force (1:Increase (if bearing capacity))

   --5.Discontinuous line--
       Yes

   --6.Water--
       No

   --7.Edge resistance force--
       Yes

   --8.Beam--
       Beam strength constant

   --9.Beam force--
       Yes

   --10.Insertion interval of beam--
        No

   --11.Initial velocity input--
        Using Elastic analysis result

   --12.Earth quake--
        No

   --13.Input relationship of Force and Time--
        No

   --14.Strength down--
        No

   --15.Non-associated flow rule --
        No


   --16 ~ 30 is blank --

   ----MAIN PARAMETER----
   Kasoku coefficient    0.500000
   Norm of strain rate   0.0000010000
   Safety factor rate    0.500000
   Norm of discon line   0.000001
   Penalty                    100000.0
   Non-linear converge   0.100000
   Inclination           0.00000
   High order coe. n     2.000
   Gauus point           2

   ----Deformation information----
   Time change           0.010000
   End time               1.000
   Force dot             0.000000
   Wilson-shita          1.400
   Coordinate converge   0.10000000
   Allow dis max value    0.10000E-01

   ----Segmentation of element information----
   ElementRe (Node add)  0.00000000
   Division times        0

   ----STRENGTH DOWN PARAMETER----
   -Material-      1
   Angle shear resistance degrees
     Coefficient a            30.0000000000
     Coefficient b             0.0000000000
     Coefficient c             0.0000000000
     Residual                  0.0000000000
   Angle shear resistance degrees(potential)
     Coefficient a             0.0000000000
     Coefficient b             0.0000000000
     Coefficient c             0.0000000000
     Residual                  0.0000000000
   Cohesion
     Coefficient a             0.0000000000
     Coefficient b             0.0000000000
     Coefficient c             0.0000000000
     Residual                  0.0000000000


   ----Pardiso parameter----
       1    0    0    0    0    0    0    0    0    0
       0    1    2

   Material information of Drucker-Prager
   ---------------------------------------------
    no         e                poi      phi      phid            chi      ganma
E    1   100000.00000        0.30000  30.00000  30.00000       10.00000  18.00000

   node condition(local-total)
   ----------------------------
     1    1    2    3    4     1
E    2    5    6    7    8     1

   node location
   -------------
      1    0.00000E+00    0.00000E+00
      2    0.10000E+01    0.00000E+00
      3    0.10000E+01    0.10000E+01
      4    0.00000E+00    0.10000E+01
      5    0.00000E+00    0.10000E+01
      6    0.10000E+01    0.10000E+01
      7    0.10000E+01    0.20000E+01
 E    8    0.00000E+00    0.20000E+01

   boundary condition(velocity) assumed node
   ----------------------------------------------
    node     1    x     1    y     1
 E  node     2    x     1    y     1

   Beam information
   Material    e            d           ny           my           pl
 E    1    0.200E+08    0.100E+00    0.100E+03    0.100E+02    0.100E+01

   Beam connect node
 E    1    9   10    1

   beam node location
   -------------
      9    0.00000E+00    0.20000E+01
 E   10    0.10000E+01    0.20000E+01
   boundary condition(velocity) assumed of beam node
   ----------------------------------------------
    node     9   x     0   y     0   É∆     0
 E  node    10   x     0   y     0   É∆     0

   boudary number    0

   discontinuous line
   ==================
     No      phifd      phidd      chid        den
 E    1      30.00      30.00       1.00      18.00

    No.  D-1  D-2  U-1  U-2  Mat Overburden pressure           Se_dis                        Uw-dis       Pich
 E    1    4    3    5    6    1    0.50000E+01         0.100000000000000E+01         0.200000000000000E+01    0

   joint node 
  ==============================
     No        chi
 E    1        5.00000
      1    8    9    1         0.000000000000000E+00         0.000000000000000E+00
 E    2    7   10    1         0.000000000000000E+00         0.000000000000000E+00

   location of condensed nodes (nld)
       0    0    0    0    1    2    3    4    5    6
       7    8    9   10   11   12   13   14   15   16
      17   18

   location of total nodes (nlr)
       5    6    7    8    9   10   11   12   13   14
      15   16   17   18   19   20   21   22

   Static Analysis

   Stress boundary
   Uniformly distributed
   Increased load
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
 E    8    7

   Magnitude of load / Enforced displacement
   -----------------------------------------
      8         0.00000E+00        -0.10000E+02
 E    7         0.00000E+00        -0.10000E+02

   node force vector
   -----------------
                  Increase
            -x-            -y-
    8    0.00000E+00   -0.50000E+01
    7    0.00000E+00   -0.50000E+01

   Beam load
E    9   10
E   10        0.00000       -5.00000        0.00000

   Beam node force vector
   -----------------
                  Increase
            -x-            -y-               -É∆-
   10    0.00000E+00   -0.50000E+01    0.00000E+00

   Body force vector   Slope inclination(Positive is counterclockwise )      0.00000
   --------------------------------------------------------------------
    3    0.00000E+00   -0.45000E+01
    4    0.00000E+00   -0.45000E+01
    5    0.00000E+00   -0.45000E+01
    6    0.00000E+00   -0.45000E+01
    7    0.00000E+00   -0.45000E+01
    8    0.00000E+00   -0.45000E+01

 results
 =======
   displacement
   ------------
       1 0.0000000000000E+00 0.0000000000000E+00
       2 0.0000000000000E+00 0.0000000000000E+00
       3 0.1699575316759E-03-0.4343627516298E-03
       4 0.3375801467145E-05-0.2610294184515E-03
       5 0.3497058931029E-05-0.2612094184516E-03
       6 0.1698362742120E-03-0.4348427516297E-03
       7 0.3544356748917E-03-0.7386402537472E-03
       8 0.3394976577975E-03-0.3916735873438E-03
   strain & stress
   ---------------
  no   strain-x-      -y-        -xy-
   1  0.83291E-04-0.34770E-03-0.17653E-13
   2  0.90639E-04-0.21713E-03-0.17666E-13
  no   stress-x-      -y-        -xy-
   1 -0.88472E+01-0.42000E+02-0.67897E-09
   2 -0.32543E+00-0.24000E+02-0.67946E-09

          -i1- 
     -0.50847E+02
     -0.24325E+02


Using Initial displacement
     1    1.69957531675871121018E-04
     2   -4.34362751629786337289E-04
     3    3.37580146714469891744E-06
     4   -2.61029418451464258807E-04
     5    3.49705893102924353651E-06
     6   -2.61209418451572585821E-04
     7    1.69836274211972984485E-04
     8   -4.34842751629666934930E-04
     9    3.54435674891657157871E-04
    10   -7.38640253747212412704E-04
    11    3.39497657797476989384E-04
    12   -3.91673587343842712679E-04

   Beam displacement
   -----------------
       1  0.33949789E-03 -0.39167359E-03  0.34696717E-03
       2  0.35443544E-03 -0.73864075E-03  0.34696717E-03

   Beam strain & Beam stress
   -------------------------
  No   bstrain-n-    -sita-
   1  0.14938E-04 -0.21684E-18

  No      -N-         -M-
   1  0.23464E+01-0.21288E-16

   initial velocity
   ----------------
   - Ground -
       1 0.0000000000000E+00 0.0000000000000E+00
       2 0.0000000000000E+00 0.0000000000000E+00
       3 0.8205206122666E-02-0.2097015574413E-01
       4 0.1629768718926E-03-0.1260197274787E-01
       5 0.1688309371716E-03-0.1261066278407E-01
       6 0.8199352057387E-02-0.2099332917398E-01
       7 0.1711143802240E-01-0.3566005856129E-01
       8 0.1639026074880E-01-0.1890920917285E-01

   - Beam -
       1   0.1639027207668E-01  -0.1890920917285E-01   0.1675087352743E-01
       2   0.1711142669453E-01  -0.3566008270028E-01   0.1675087352743E-01
 * it. no    1 Safety factor  1.3485932E+00  diff.(%)  0.0000000E+00
 * it. no    2 Safety factor  1.2456387E+00  diff.(%)  8.2651956E+00
 * it. no    3 Safety factor  1.1408803E+00  diff.(%)  9.1822446E+00
 * it. no    4 Safety factor  1.0789349E+00  diff.(%)  5.7413428E+00
 * it. no    5 Safety factor  1.0396187E+00  diff.(%)  3.7817911E+00
 * it. no    6 Safety factor  1.0137033E+00  diff.(%)  2.5565100E+00
 * it. no    7 Safety factor  9.9616493E-01  diff.(%)  1.7605879E+00
 * it. no    8 Safety factor  9.8409172E-01  diff.(%)  1.2268378E+00
 * it. no    9 Safety factor  9.4780781E-01  diff.(%)  3.8281929E+00
 * it. no   10 Safety factor  9.3613507E-01  diff.(%)  1.2469079E+00
 * it. no   11 Safety factor  9.5276538E-01  diff.(%)  1.7454782E+00
 * it. no   12 Safety factor  9.4836777E-01  diff.(%)  4.6370324E-01
 * it. no   13 Safety factor  9.4928722E-01  diff.(%)  9.6857238E-02
 * it. no   14 Safety factor  9.5354132E-01  diff.(%)  4.4613617E-01
 * it. no   15 Safety factor  9.5521057E-01  diff.(%)  1.7475228E-01
 * it. no   16 Safety factor  9.5528984E-01  diff.(%)  8.2980873E-03
 * it. no   17 Safety factor  9.5529927E-01  diff.(%)  9.8698837E-04
 * it. no   18 Safety factor  9.5529736E-01  diff.(%)  2.0016250E-04
 * it. no   19 Safety factor  9.5530072E-01  diff.(%)  3.5190696E-04
 * it. no   20 Safety factor  9.5530015E-01  diff.(%)  5.9783377E-05
 * it. no   21 Safety factor  9.5530123E-01  diff.(%)  1.1370839E-04
 * it. no   22 Safety factor  9.5530094E-01  diff.(%)  3.0513873E-05
 * it. no   23 Safety factor  9.5530116E-01  diff.(%)  2.2950781E-05
 * it. no   24 Safety factor  9.5530090E-01  diff.(%)  2.7736234E-05
 * it. no   25 Safety factor  9.5530079E-01  diff.(%)  1.1271267E-05
 * it. no   26 Safety factor  9.5530051E-01  diff.(%)  2.8697218E-05
 * it. no   27 Safety factor  9.5530029E-01  diff.(%)  2.3180989E-05
 * it. no   28 Safety factor  9.5530002E-01  diff.(%)  2.8568378E-05
 * it. no   29 Safety factor  9.5529977E-01  diff.(%)  2.6086399E-05
 * it. no   30 Safety factor  9.5529951E-01  diff.(%)  2.7100084E-05
 * it. no   31 Safety factor  9.5529927E-01  diff.(%)  2.5413243E-05

   Result
   Safety factor
             0.95530

   Total velocity displacement
   ---------------------------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.656706634024128E-01   -0.461829143214609E-01
       4    0.534442284677896E-02    0.268592666106572E-01
       5    0.534466353074105E-02    0.268594394074802E-01
       6    0.656702487891542E-01   -0.461859816230692E-01
       7    0.146580088511483E+00   -0.922688030243391E-01
       8    0.146579668343451E+00    0.538777131591292E-01

   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.30163E-01 0.00000E+00-0.96618E-02-0.10135E-02
   2  0.30163E-01 0.00000E+00-0.95323E-02 0.14765E-02

  No   stress-x-      -y-        -z-        -xy-
   1 -0.18693E+01-0.33723E+02-0.44341E+02-0.54045E+00
   2  0.37329E+01-0.18806E+02-0.26318E+02 0.55887E+00

       No.      -I1-        -SJ2- 
         1  -0.79933E+02   0.48883E+03
         2  -0.41391E+02   0.24490E+03

       No.  Yield Function
         1   0.98942E+00
         2   0.70080E+00

       No.      gkei
         1   0.87098E+01
         2   0.87098E+01

       No.      gkd
         1   0.00000E+00
         2   0.00000E+00

 Using initial velocity displacement
     1    0.00000000000000000000E+00
     2    0.00000000000000000000E+00
     3    0.00000000000000000000E+00
     4    0.00000000000000000000E+00
     5    6.56706634024128294014E-02
     6   -4.61829143214609466606E-02
     7    5.34442284677895743106E-03
     8    2.68592666106571911766E-02
     9    5.34466353074104609522E-03
    10    2.68594394074801665062E-02
    11    6.56702487891542008303E-02
    12   -4.61859816230692221684E-02
    13    1.46580088511483075386E-01
    14   -9.22688030243390827634E-02
    15    1.46579668343451097190E-01
    16    5.38777131591292382518E-02

   Beam velocity
   -------------------
       1  0.14657982E+00  0.53877713E-01  0.14614747E+00
       2  0.14657994E+00 -0.92269758E-01  0.14614747E+00

   Beam strain & Beam stress
   -------------------------
  No   bstrain-n-    -sita-
   1  0.12286E-06 0.27756E-16

  No      -N-         -M-
   1  0.77796E+00 0.27461E-13

   Safety factor
             0.95530

 åvéZéûä‘ =        0.0070000000   [ïb]
