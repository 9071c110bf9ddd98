 ======================
 = OUTPUT STEP NUMBER =
 ======================
         1
         2
         3
E        4

 =====================
 = MODEL INFORMATION =
 =====================

 [Model data]
   npm    4   nem    1   nbm    6

 [Analysis condition]
   --1.Analysis--
       Dynamic finite deformation analysis

   --2.Field function--
       Drucker-Prager

   --3.Gravty--
       No

   --4.Force--
       Stress boundary(Uniformly distributed)
       Force (1:Increase (if bearing capacity))

   --5.Discontinuous line--
       No

   --6.Water--
       No

   --7.Edge resistance force--
       No

   --8.Beam--
       No

   --9.Beam force--
       No

   --10.Insertion interval of beam--
        No

   --11.Initial velocity input--
        Using Elastic analysis result

   --12.Earth quake--
        No

   --13.Input relationship of Force and Time--
        No

   --14.Strength down--
        Strain softening

   --15.Non-associated flow rule --
        No


   --16 ~ 30 is blank --

   ----MAIN PARAMETER----
   Kasoku coefficient    0.500000
   Norm of strain rate   0.0010000000
   Safety factor rate    0.500000
   Norm of discon line   0.000001
   Penalty                         0.0
   Non-linear converge   0.000001
   Inclination           0.00000
   High order coe. n     2.000
   Gauus point           2

   ----Deformation information----
   Time change           0.100000
   End time               0.350
   Force dot             0.000000
   Wilson-shita          1.000
   Coordinate converge   0.00000100
   Allow dis max value    0.10000E+03

   ----Segmentation of element information----
   ElementRe (Node add)  0.00000000
   Division times        0

   ----STRENGTH DOWN PARAMETER----
   -Material-      1
   Angle shear resistance degrees
     Coefficient a           -10.0000000000
     Coefficient b             1.0000000000
     Coefficient c             5.0000000000
     Residual                 30.0000000000
   Angle shear resistance degrees(potential)
     Coefficient a           -10.0000000000
     Coefficient b             1.0000000000
     Coefficient c             5.0000000000
     Residual                 30.0000000000
   Cohesion
     Coefficient a            -0.5000000000
     Coefficient b             1.0000000000
     Coefficient c             5.0000000000
     Residual                  1.0000000000


   ----Output node----
       3

   ----Output strength down element----
       1

   ----Pardiso parameter----
       1    2    0    0    0    0    2    8    0    0
       1    1    2

   Material information of Drucker-Prager
   ---------------------------------------------
    no         e                poi      phi      phid            chi      ganma
E    1    20000.00000        0.30000   0.00000   0.00000        1.00000  19.60000

   node condition(local-total)
   ----------------------------
E    1    1    2    4    3     1

   node location
   -------------
      1    0.00000E+00    0.00000E+00
      2    0.10000E+01    0.00000E+00
      3    0.00000E+00    0.10000E+01
 E    4    0.10000E+01    0.10000E+01

   boundary condition(velocity) assumed node
   ----------------------------------------------
    node     1    x     1    y     1
    node     2    x     1    y     1
    node     3    x     1    y     0
 E  node     4    x     1    y     0

   location of condensed nodes (nld)
       0    0    0    0    0    1    0    2

   location of total nodes (nlr)
       6    8

   Dynamic Analysis
   Load 1
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
 E    3    4

   Magnitude of load / Enforced displacement
   -----------------------------------------
      3         0.00000E+00        -0.20000E+01
 E    4         0.00000E+00        -0.20000E+01

   node force vector
   -----------------
                  Load 1
            -x-            -y-
    3    0.00000E+00   -0.20000E+01
    4    0.00000E+00   -0.20000E+01

   Not Body force vector
   ---------------------

 results
 =======
   displacement
   ------------
       1 0.0000000000000E+00 0.0000000000000E+00
       2 0.0000000000000E+00 0.0000000000000E+00
       3 0.0000000000000E+00-0.1485714285714E-03
       4 0.0000000000000E+00-0.1485714285714E-03
   strain & stress
   ---------------
  no   strain-x-      -y-        -xy-
   1  0.00000E+00-0.14857E-03 0.13553E-19
  no   stress-x-      -y-        -xy-
   1 -0.17143E+01-0.40000E+01 0.10425E-15

          -i1- 
     -0.57143E+01


Using Initial displacement
     1   -1.48571428571428601007E-04
     2   -1.48571428571428573902E-04

   initial velocity
   ----------------
   - Ground -
       1 0.0000000000000E+00 0.0000000000000E+00
       2 0.0000000000000E+00 0.0000000000000E+00
       3 0.0000000000000E+00-0.2497502497502E+00
       4 0.0000000000000E+00-0.2497502497502E+00

   Not Body force vector
   ---------------------

   Deformation force condition
STEP         1
   Stress boundary
   Uniformly distributed
   Increased load
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
      3    4

   Magnitude of load / Enforced displacement
   -----------------------------------------
      3         0.00000E+00        -0.20000E+01
      4         0.00000E+00        -0.20000E+01

   Deformation analysis
   node force vector
   -----------------
                  Load 1                          Load 2
            -x-            -y-               -x-            -y-
    3    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00
    4    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00

 Convergence calculation
 *STEP       1 Non-L1   1 Non-L2     30 up  0.0000000E+00  diff.(%) 0.00000E+00
 *STEP       1 Non-L1   2 Non-L2     11 up  0.4881128E-02  diff.(%) 1.45983E-01
 *STEP       1 Non-L1   3 Non-L2     10 up  0.7111980E-05  diff.(%) 2.12392E-04
 *STEP       1 Non-L1   4 Non-L2      9 up  0.1036238E-07  diff.(%) 3.09462E-07
step
           1
 dt = .10000E+00
   --------
   npm    4   nem    1
   dis
   --------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.000000000000000E+00   -0.279043034199655E-02
       4    0.000000000000000E+00   -0.279043034199655E-02
   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00-0.83947E-01-0.13878E-16

  No   stress-x-      -y-        -z-        -xy-
   1  0.00000E+00-0.62843E+00-0.88382E+00-0.73055E-16

       No.      -I1-        -SJ2- 
         1  -0.15123E+01   0.20688E+00

          -Éœ- 
         1 0.20056E+01

          -f(É–)- 
         1-0.41092E+00

   Not Body force vector
   ---------------------

   Deformation force condition
STEP         2
   Stress boundary
   Uniformly distributed
   Increased load
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
      3    4

   Magnitude of load / Enforced displacement
   -----------------------------------------
      3         0.00000E+00        -0.20000E+01
      4         0.00000E+00        -0.20000E+01

   Deformation analysis
   node force vector
   -----------------
                  Load 1                          Load 2
            -x-            -y-               -x-            -y-
    3    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00
    4    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00

 Convergence calculation
 *STEP       2 Non-L1   1 Non-L2     14 up  0.0000000E+00  diff.(%) 0.00000E+00
 *STEP       2 Non-L1   2 Non-L2     10 up  0.4830564E-02  diff.(%) 1.43219E-01
 *STEP       2 Non-L1   3 Non-L2     10 up  0.6899149E-05  diff.(%) 2.04256E-04
 *STEP       2 Non-L1   4 Non-L2      9 up  0.9853522E-08  diff.(%) 2.91723E-07
step
           2
 dt = .20000E+00
   --------
   npm    4   nem    1
   dis
   --------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.000000000000000E+00   -0.195573291974527E-01
       4    0.000000000000000E+00   -0.195573291974527E-01
   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00-0.25689E+00-0.55511E-16

  No   stress-x-      -y-        -z-        -xy-
   1  0.00000E+00-0.61995E+00-0.87394E+00-0.94424E-16

       No.      -I1-        -SJ2- 
         1  -0.14939E+01   0.20210E+00

          -Éœ- 
         1 0.20399E+01

          -f(É–)- 
         1-0.40432E+00

   Not Body force vector
   ---------------------

   Deformation force condition
STEP         3
   Stress boundary
   Uniformly distributed
   Increased load
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
      3    4

   Magnitude of load / Enforced displacement
   -----------------------------------------
      3         0.00000E+00        -0.20000E+01
      4         0.00000E+00        -0.20000E+01

   Deformation analysis
   node force vector
   -----------------
                  Load 1                          Load 2
            -x-            -y-               -x-            -y-
    3    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00
    4    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00

 Convergence calculation
 *STEP       3 Non-L1   1 Non-L2     11 up  0.0000000E+00  diff.(%) 0.00000E+00
 *STEP       3 Non-L1   2 Non-L2     10 up  0.4783863E-02  diff.(%) 1.39389E-01
 *STEP       3 Non-L1   3 Non-L2     10 up  0.6637440E-05  diff.(%) 1.93127E-04
 *STEP       3 Non-L1   4 Non-L2      9 up  0.9209153E-08  diff.(%) 2.67955E-07
step
           3
 dt = .30000E+00
   --------
   npm    4   nem    1
   dis
   --------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.000000000000000E+00   -0.532376681400091E-01
       4    0.000000000000000E+00   -0.532376681400092E-01
   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00-0.44597E+00-0.27756E-16

  No   stress-x-      -y-        -z-        -xy-
   1  0.00000E+00-0.60268E+00-0.85366E+00-0.26564E-16

       No.      -I1-        -SJ2- 
         1  -0.14563E+01   0.19249E+00

          -Éœ- 
         1 0.21125E+01

          -f(É–)- 
         1-0.39096E+00

   Not Body force vector
   ---------------------

   Deformation force condition
STEP         4
   Stress boundary
   Uniformly distributed
   Increased load
   --------------
   Load & Enforced displacement node number
   ----------------------------------------
      3    4

   Magnitude of load / Enforced displacement
   -----------------------------------------
      3         0.00000E+00        -0.20000E+01
      4         0.00000E+00        -0.20000E+01

   Deformation analysis
   node force vector
   -----------------
                  Load 1                          Load 2
            -x-            -y-               -x-            -y-
    3    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00
    4    0.00000E+00   -0.10000E+01       0.00000E+00    0.00000E+00

 Convergence calculation
 *STEP       4 Non-L1   1 Non-L2     11 up  0.0000000E+00  diff.(%) 0.00000E+00
 *STEP       4 Non-L1   2 Non-L2     10 up  0.4563760E-02  diff.(%) 1.29567E-01
 *STEP       4 Non-L1   3 Non-L2     10 up  0.5862743E-05  diff.(%) 1.66230E-04
 *STEP       4 Non-L1   4 Non-L2      9 up  0.7531372E-08  diff.(%) 2.13542E-07
step
           4
 dt = .40000E+00
   --------
   npm    4   nem    1
   dis
   --------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.000000000000000E+00   -0.104127910614577E+00
       4    0.000000000000000E+00   -0.104127910614577E+00
   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00-0.66564E+00 0.55511E-16

  No   stress-x-      -y-        -z-        -xy-
   1  0.00000E+00-0.57632E+00-0.82231E+00 0.34289E-16

       No.      -I1-        -SJ2- 
         1  -0.13986E+01   0.17814E+00

          -Éœ- 
         1 0.22325E+01

          -f(É–)- 
         1-0.37079E+00

 åvéZéûä‘ =        0.0050000000   [ïb]
