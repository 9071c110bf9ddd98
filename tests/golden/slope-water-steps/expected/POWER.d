   NSTEP     Factor
         1  0.2038877E+01
         2  0.2054024E+01
