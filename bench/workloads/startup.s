// The start-up workload's game: the example game as it stood before it was written on the
// library, kept as it is so that the start-up figure stays comparable from run to run.
// The Lighthouse: a small example game.
//
// Three rooms, a few things named by several phrases, a keeper you can talk to with a comma
// ("keeper, hello"), a brass dial that takes a number ("turn dial to 7"), and selectors that
// prefer what is within reach. Light the great lamp at the top of the tower to win.

property string name          // how the thing is named in sentences
property string description   // what "look" or "examine" says of it
property object location      // the room or the holder of a thing
property object north         // exits of a room
property object south
property object up
property object down
property int portable         // 1 when the thing can be carried
property int lit

object lamp_room              // the room at the top, where the game is won
object keeper_person
int setting                   // the number the dial is turned to
int moves

class person { {me} {myself} {self} }
class room { }
class keeper { {keeper} {old keeper} {lighthouse keeper} {man} }
class lantern { {lantern} {oil lantern} {small lantern} }
class key { {key} {brass key} {small key} }
class dial { {dial} {brass dial} }
class door { {door} {trapdoor} {heavy trapdoor} }
class great_lamp { {lamp} {great lamp} }

// Selectors: which objects of a named class the player may mean.

// Something in the player's hands or in the same room.
method int in_reach "You can't see any such thing.\n" {
  return this location == player or this location == player location
}

// Something the player carries.
method int held "You aren't carrying that.\n" {
  return this location == player
}

// Anything at all (the player, say).
method int anything { return 1 }

// A person in the same room can be spoken to: the keeper, or the player as "me".
method int select_addressee "There is nobody here by that name.\n" {
  return (this is keeper or this is person) and this location == player location
}

// Orders. "keeper, up" runs the command with the keeper as `this`. Only hello and give are
// written for him; every other command is the player's own doing and asks this first, so that
// an order to the keeper is declined instead of acting on the player.
method int refused {
  if this == player return 0
  print "The keeper shakes his head. \"You'll have to do that yourself.\"\n"
  return 1
}

// Describing the world.

method describe_room {
  object o
  print this name print "\n" print this description print "\n"
  o = object 1
  while o exists {
    if o location == this and o portable {
      print "There is a " print o name print " here.\n"
    }
    o = o next
  }
  if keeper_person location == this print "The old keeper sits by the stove.\n"
}

method look verbs { {look} {l} } {
  if this refused return
  player location describe_room
}

method inventory verbs { {inventory} {i} } {
  object o int count
  if this refused return
  o = object 1
  while o exists {
    if o location == player {
      if count == 0 print "You are carrying:\n"
      print "- a " print o name print "\n"
      count = count + 1
    }
    o = o next
  }
  if count == 0 print "You are empty-handed.\n"
}

method examine object thing in_reach verbs { {examine thing} {x thing} {look at thing} } {
  if this refused return
  print thing description print "\n"
}

method take object thing in_reach verbs { {take thing} {get thing} {pick up thing} } {
  if this refused return
  if thing location == player { print "You already have it.\n" return }
  if not thing portable { print "That won't budge.\n" return }
  thing location = player
  print "Taken.\n"
}

method drop object thing held verbs { {drop thing} {put down thing} } {
  if this refused return
  thing location = player location
  print "Dropped.\n"
}

method go object where {
  if this refused return
  if not where exists { print "You can't go that way.\n" return }
  player location = where
  moves = moves + 1
  where describe_room
}

method go_north verbs { {north} {n} {go north} } { this go player location north }
method go_south verbs { {south} {s} {go south} } { this go player location south }
method go_up verbs { {up} {u} {climb up} {climb stairs} } { this go player location up }
method go_down verbs { {down} {d} {go down} } { this go player location down }

method turn_dial object d in_reach int n verbs { {turn d to n} {set d to n} } {
  if this refused return
  if not d is dial { print "That is not something to turn.\n" return }
  setting = n
  print "The dial clicks round to " print n print ".\n"
  if n == 7 print "Something clunks inside the trapdoor.\n"
}

method open object d in_reach verbs { {open d} } {
  if this refused return
  if not d is door { print "That is not something to open.\n" return }
  if setting != 7 { print "The trapdoor is locked by a brass dial.\n" return }
  if d up exists { print "It is already open.\n" return }
  d up = lamp_room
  d location up = lamp_room
  print "The trapdoor swings up. Light spills down the stairs.\n"
}

method light object l in_reach verbs { {light l} } {
  object lantern_held
  if this refused return
  lantern_held = object 1
  while lantern_held exists and not (lantern_held is lantern and lantern_held location == player)
    lantern_held = lantern_held next
  if not lantern_held exists { print "You have nothing to light it with.\n" return }
  if not l is great_lamp { print "That is not something to light.\n" return }
  print "You touch the lantern's flame to the great lamp. It roars into light, and far out at sea "
        "a ship turns away from the rocks.\n\n*** You have won, having walked " print moves print " flights of stairs. ***\n"
  exit
}

method wait int n verbs { {wait n} {wait n minutes} } {
  if this refused return
  print "You wait " print n print " minutes. Nothing happens.\n"
}

method hello verbs { {hello} {hi} } {
  if this is keeper {
    print "The keeper nods. \"The trapdoor dial? Seven, as it always was.\"\n"
    return
  }
  print "Hello to you too.\n"
}

method give object thing held verbs { {give thing} } {
  if not this is keeper { print "You can't give things to yourself.\n" return }
  thing location = this
  print "The keeper takes the " print thing name print " and pockets it.\n"
}

method quit_game verbs { {quit} {q} } {
  if this refused return
  quit
}
method save_game verbs { {save} } {
  if this refused return
  save
}
method restore_game verbs { {restore} } {
  if this refused return
  if load player location describe_room
}

method init {
  object hall object stairs object o
  hall = create room
  hall name = "Keeper's Hall"
  hall description = "A round room at the foot of the lighthouse. A stair winds up."
  stairs = create room
  stairs name = "Winding Stair"
  stairs description = "The stair ends under a heavy trapdoor with a brass dial."
  lamp_room = create room
  lamp_room name = "Lamp Room"
  lamp_room description = "Glass on every side, and the great lamp, cold and dark."
  hall up = stairs
  stairs down = hall
  lamp_room down = stairs

  player = create person
  player location = hall
  player name = "you"

  keeper_person = create keeper
  keeper_person location = hall
  keeper_person name = "keeper"
  keeper_person description = "Weathered and patient, he watches the sea through the window."

  o = create lantern
  o location = hall o portable = 1 o name = "small lantern"
  o description = "A small oil lantern, burning steadily."
  o = create key
  o location = hall o portable = 1 o name = "brass key"
  o description = "A small brass key. It fits nothing you have seen."
  o = create dial
  o location = stairs o name = "brass dial"
  o description = "A dial numbered 0 to 9, set into the trapdoor."
  o = create door
  o location = stairs o name = "trapdoor"
  o description = "A heavy trapdoor, locked by the brass dial."
  o = create great_lamp
  o location = lamp_room o name = "great lamp"
  o description = "A lamp as tall as a man, waiting for a flame."

  print "THE LIGHTHOUSE\nA storm is rising, and the great lamp has gone out.\n\n"
  player look
}
