// 15 million method calls with three arguments (500 rounds of 30000), their results summed
// in 16 bits.
property int unused
class thing { {thing} }
method int combine int a int b int c { return a + b - c }
method init {
  object o int i int j int sum
  o = create thing
  i = 0
  while i < 500 {
    j = 0
    while j < 30000 {
      sum = sum + o combine j i 1
      j = j + 1
    }
    i = i + 1
  }
  print sum print "\n"
}
