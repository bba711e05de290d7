-- 15 million calls with a receiver and three arguments (500 rounds of 30000), their results
-- summed and printed as a 16-bit int, then the game's prompt.
local function i16(x) x = x % 65536 if x >= 32768 then x = x - 65536 end return x end
local function combine(self, a, b, c) return a + b - c end
local o = {}
local sum = 0
for i = 0, 499 do
  for j = 0, 29999 do
    sum = sum + combine(o, j, i, 1)
  end
end
io.write(i16(sum), "\n", ">")
