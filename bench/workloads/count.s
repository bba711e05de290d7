// Counting loop: 30 million iterations of a test with `%`, as 1000 rounds of 30000 (ints are
// 16 bits wide). Prints the rounds' counts of multiples of 7, summed modulo 10007.
property int unused
class thing { {thing} }
method init {
  int i int j int k int total
  i = 0
  while i < 1000 {
    j = 0
    k = 0
    while j < 30000 {
      if j % 7 == 0 k = k + 1
      j = j + 1
    }
    total = (total + k) % 10007
    i = i + 1
  }
  print total print "\n"
}
