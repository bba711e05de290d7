-- Create/destroy churn with no other object alive: 1 million times (1000 rounds of 1000) a
-- table of 8 fields is made, one field written and read back, and the table dropped. Prints
-- the sum of what was read as a 16-bit int, then the game's prompt.
local function i16(x) x = x % 65536 if x >= 32768 then x = x - 65536 end return x end
local sum = 0
for i = 0, 999 do
  for j = 0, 999 do
    local o = {p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0, p7 = 0, p8 = 0}
    o.p1 = j
    sum = sum + o.p1
    o = nil
  end
end
io.write(i16(sum), "\n", ">")
