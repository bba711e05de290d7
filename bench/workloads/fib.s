// Naive recursive Fibonacci through method calls: fib 35 makes about 30 million calls. The
// result is printed in 16 bits (9227465 wraps to -13111).
property int unused
class thing { {thing} }
method int fib int n {
  if n < 2 return n
  return (this fib (n - 1)) + this fib (n - 2)
}
method init {
  player = create thing
  print player fib 35 print "\n"
}
