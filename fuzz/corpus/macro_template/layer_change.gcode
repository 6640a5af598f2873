;LAYER_CHANGE
;Z:{layer_height}
{if i == 0}M106 S0
{elsif f < 5}M106 S{digits(f * 2.55, 0, 0)}
{else}M106 S255
{endif}G1 Z{zdigits(i + f, 6, 3)} F{i * 60}
M73 L{i} ; [i] [ss_1] [ss[i]]
