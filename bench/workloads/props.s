// Property reads and writes: 1000 objects of 8 int properties, visited 10,000 times each in
// creation order. A visit reads all 8 properties and writes all 8, each taking the value of the
// next and the last the first's plus the round. Prints the sum of the first properties read,
// in 16 bits.
property int p1 property int p2 property int p3 property int p4
property int p5 property int p6 property int p7 property int p8
class thing { {thing} }
method init {
  object o int i int r int sum
  int a int b int c int d int e int f int g int h
  i = 0
  while i < 1000 {
    o = create thing
    o p1 = i
    o p5 = i % 7
    i = i + 1
  }
  r = 0
  while r < 10000 {
    o = object 1
    while o exists {
      a = o p1 b = o p2 c = o p3 d = o p4 e = o p5 f = o p6 g = o p7 h = o p8
      o p1 = b o p2 = c o p3 = d o p4 = e o p5 = f o p6 = g o p7 = h o p8 = a + r
      sum = sum + a
      o = o next
    }
    r = r + 1
  }
  print sum print "\n"
}
