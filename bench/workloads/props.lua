-- Property reads and writes: 1000 tables of 8 integer fields, visited 10,000 times each in
-- creation order. A visit reads all 8 fields and writes all 8, each taking the value of the
-- next and the last the first's plus the round. Prints the sum of the first fields read as a
-- 16-bit int, then the game's prompt.
local function i16(x) x = x % 65536 if x >= 32768 then x = x - 65536 end return x end
local objects = {}
for i = 0, 999 do
  objects[i + 1] = {p1 = i, p2 = 0, p3 = 0, p4 = 0, p5 = i % 7, p6 = 0, p7 = 0, p8 = 0}
end
local sum = 0
for r = 0, 9999 do
  for k = 1, #objects do
    local o = objects[k]
    local a, b, c, d, e, f, g, h = o.p1, o.p2, o.p3, o.p4, o.p5, o.p6, o.p7, o.p8
    o.p1 = b o.p2 = c o.p3 = d o.p4 = e o.p5 = f o.p6 = g o.p7 = h o.p8 = a + r
    sum = sum + a
  end
end
io.write(i16(sum), "\n", ">")
