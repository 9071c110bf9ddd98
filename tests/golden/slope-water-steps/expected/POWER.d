   NSTEP     Factor
         1  0.2038870E+01
         2  0.2054062E+01
