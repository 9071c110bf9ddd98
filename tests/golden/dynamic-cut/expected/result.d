 ======================
 = OUTPUT STEP NUMBER =
 ======================
E        1

 =====================
 = MODEL INFORMATION =
 =====================

 [Model data]
   npm    4   nem    1   nbm    4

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
        No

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
   Time change           2.000000
   End time               0.100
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
     Coefficient a             0.0000000000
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


   ----Output node----
       3

   ----Pardiso parameter----
       1    2    0    0    0    0    2    8    0    0
       1    1    2

   Material information of Drucker-Prager
   ---------------------------------------------
    no         e                poi      phi      phid            chi      ganma
E    1    20000.00000        0.30000   0.00000   0.00000        0.00000  19.60000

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
 E  node     2    x     1    y     1

   location of condensed nodes (nld)
       0    0    0    0    1    2    3    4

   location of total nodes (nlr)
       5    6    7    8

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
       3-0.5114754098361E-04-0.1704918032787E-03
       4 0.5114754098361E-04-0.1704918032787E-03
   strain & stress
   ---------------
  no   strain-x-      -y-        -xy-
   1  0.51148E-04-0.17049E-03-0.13553E-19
  no   stress-x-      -y-        -xy-
   1 -0.59016E+00-0.40000E+01-0.10425E-15

          -i1- 
     -0.45902E+01


Using Initial displacement
     1   -5.11475409836066225474E-05
     2   -1.70491803278688592747E-04
     3    5.11475409836064870222E-05
     4   -1.70491803278688484327E-04

   initial velocity
   ----------------
   - Ground -
       1 0.0000000000000E+00 0.0000000000000E+00
       2 0.0000000000000E+00 0.0000000000000E+00
       3-0.7492507492508E-01-0.2497502497502E+00
       4 0.7492507492507E-01-0.2497502497502E+00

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
 *STEP       1 Non-L1   1 Non-L2     12 up  0.0000000E+00  diff.(%) 0.00000E+00

          volume of this element is too small(jacobtf)
JACOB VALUE             -0.2500000000E+00              0.2000000000E+01
Element No.    1
No. 1  x=   0.00000  y=   0.00000
No. 2  x=   1.00000  y=   0.00000
No. 3  x=   1.00000  y=  -1.00000
No. 4  x=   0.00000  y=  -1.00000

   falseupdate to row.lt.0
    1    1  0.2000000E+01  0.2000000E+01 -0.2500000E+00
    1    0.3000000E+01    0.6666667E+00    0.0000000E+00    0.0000000E+00   -0.1110223E-15    0.2000000E+01
    1  0.0000000E+00  0.0000000E+00
    2  0.1000000E+01  0.0000000E+00
    3  0.1000000E+01 -0.1000000E+01
    4  0.0000000E+00 -0.1000000E+01
GOTO 100        11  0.2000000E+00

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
 *STEP       1 Non-L1   1 Non-L2     10 up  0.0000000E+00  diff.(%) 0.00000E+00
 *STEP       1 Non-L1   2 Non-L2     10 up  0.2123610E-05  diff.(%) 3.54083E-05
 *STEP       1 Non-L1   3 Non-L2      9 up  0.1804241E-08  diff.(%) 3.00832E-08
step
           1
 dt = .20000E+00
   --------
   npm    4   nem    1
   dis
   --------
       1    0.000000000000000E+00    0.000000000000000E+00
       2    0.000000000000000E+00    0.000000000000000E+00
       3    0.000000000000000E+00   -0.199916772101303E-01
       4    0.000000000000000E+00   -0.199916772101303E-01
   strain & stress
   ---------------
  No   strain-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00-0.30599E+00 0.55511E-16

  No   stress-x-      -y-        -z-        -xy-
   1  0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00

       No.      -I1-        -SJ2- 
         1   0.00000E+00   0.00000E+00

          -ƒÏ- 
         1 0.20408E+01

          -f(ƒÐ)- 
         1 0.00000E+00

 ŒvŽZŽžŠÔ =        0.0040000000   [•b]
