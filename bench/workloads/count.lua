-- Counting loop: 30 million iterations of a test with `%`, as 1000 rounds of 30000. Prints the
-- rounds' counts of multiples of 7, summed modulo 10007, then the game's prompt.
local total = 0
for i = 0, 999 do
  local k = 0
  for j = 0, 29999 do
    if j % 7 == 0 then k = k + 1 end
  end
  total = (total + k) % 10007
end
io.write(total, "\n", ">")
