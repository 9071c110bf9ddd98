   NSTEP     Factor
         1  0.2038907E+01
         2  0.2054012E+01
