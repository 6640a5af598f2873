G1 X1 Y1
; layer_height = 0.2
; cool_plate_temp = 2147483647
; nozzle_diameter = 0.4
