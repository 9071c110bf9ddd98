   NSTEP     Factor
         1  0.2038830E+01
         2  0.2054071E+01
