G1 X1 Y1
M107
; filament used [mm] = 123.4
; layer_height = 0.2
; first_layer_height = 0.3
; bed_exclude_area = 0x0,10x0,10x10,0x10
; spiral_mode = 1
; curr_bed_type = Textured PEI Plate
; filament_colour = #FF0000;#00FF00
