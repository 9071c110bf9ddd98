   NSTEP     Factor
         1  0.2041210E+01
         2  0.2056974E+01
