// Create/destroy churn with no other object alive: 1 million times (1000 rounds of 1000) an
// object of 8 properties is created, one property written and read back, and the object
// destroyed. Prints the sum of what was read, in 16 bits.
property int p1 property int p2 property int p3 property int p4
property int p5 property int p6 property int p7 property int p8
class thing { {thing} }
method init {
  object o int i int j int sum
  i = 0
  while i < 1000 {
    j = 0
    while j < 1000 {
      o = create thing
      o p1 = j
      sum = sum + o p1
      destroy o
      j = j + 1
    }
    i = i + 1
  }
  print sum print "\n"
}
