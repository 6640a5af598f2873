; TarnSlicer
; CONFIG_BLOCK_START
; wall_loops = 2
; top_shell_layers = 4
; retract_when_changing_layer = 1,0
