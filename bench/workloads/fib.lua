-- Naive recursive Fibonacci, the receiver passed as the game's methods get it: fib 35 makes
-- about 30 million calls. The result is printed as a 16-bit int, then the game's prompt.
local function i16(x) x = x % 65536 if x >= 32768 then x = x - 65536 end return x end
local function fib(self, n)
  if n < 2 then return n end
  return fib(self, n - 1) + fib(self, n - 2)
end
local player = {}
io.write(i16(fib(player, 35)), "\n", ">")
