grid = {}
for i = 1, 12 do local row = {} for j = 1, 55 do row[j] = i * j + 0.25 end grid[i] = row end
local t = {} for i = 1, 70 do t = { t, i } end
deep = t
