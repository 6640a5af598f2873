G90
G21
M83 ; relative
G92 E0
G1 Z.2 F720
G1 X10.5 Y-3 E.25 ;perimeter
G2 X1 Y1 I1 J-1 E.5
M104 S210 T1
;TYPE:Outer wall
G1 X1e3 Yinf Znan E1e40
