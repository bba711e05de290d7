-- Printing: 1 million lines of six words (1000 rounds of 1000), the same string each time,
-- then the game's prompt.
for i = 0, 999 do
  for j = 0, 999 do
    io.write("The old keeper watches the sea.\n")
  end
end
io.write(">")
