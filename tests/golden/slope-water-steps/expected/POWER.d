   NSTEP     Factor
         1  0.2038985E+01
         2  0.2054005E+01
