// Printing: 1 million lines of six words (1000 rounds of 1000), the same string each time.
property int unused
class thing { {thing} }
method init {
  int i int j
  i = 0
  while i < 1000 {
    j = 0
    while j < 1000 {
      print "The old keeper watches the sea.\n"
      j = j + 1
    }
    i = i + 1
  }
}
