// The world of the restore cases. Globals: player, other (objects), score. Properties: n (int),
// link (object), label (string). Strings 1 to 4 are "gamma", "delta", "alpha", "beta"; classes
// 0 thing, 1 room. The game starts with alpha (a thing, other) and beta (the room that is the
// player).
property int n
property object link
property string label
object other
int score
class thing { {thing} }
class room { {room} }
method names { print "gamma" print "delta" }
method init {
  object o
  o = create thing o label = "alpha" o n = 1
  player = create room player label = "beta"
  other = o
  score = 1
}
method save_game verbs { {save} } { save }
method restore_game verbs { {restore} } { if load print "restored\n" else print "not restored\n" }
method make verbs { {make} } { object o o = create thing o label = "new" o link = player }
method end verbs { {end} } { exit }
method show verbs { {show} } {
  object o
  print "player " print player label print ", other " print other label print ", score "
  print score print "\n"
  o = object 1
  while o exists {
    print o label
    if o is room print " room" else print " thing"
    print " n=" print o n print " link=" print o link label print "\n"
    o = o next
  }
}
method grow verbs { {grow} } {
  int i object o
  while i < 100 { o = create thing o label = "grown" o n = i i = i + 1 }
}
