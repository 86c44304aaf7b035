local function make(d) local t = {} for i = 1, 49 do t[i] = i * 0.5 end if d > 0 then t[50] = make(d - 1) end return t end
grid = make(6)
