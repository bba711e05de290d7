// The Lighthouse: a small example game on the library.
//
// Three rooms up a tower, a keeper you can talk to with a comma ("keeper, hello"), a trapdoor
// held shut by a brass dial that takes a number ("turn dial to 7"), and a lantern to carry up.
// Light the great lamp at the top of the tower to win.

#include "world.s"

// The game's own classes: each names its objects for the player.
class keeper { {keeper} {old keeper} {lighthouse keeper} {man} }
class lantern { {lantern} {oil lantern} {small lantern} }
class brass_key { {key} {brass key} {small key} }
class dial { {dial} {brass dial} }
class trapdoor { {door} {trapdoor} {heavy trapdoor} }
class great_lamp { {lamp} {great lamp} }

object the_lantern
object the_trapdoor
object last_room              // where the player was at the end of the last turn
int flights                   // flights of stairs walked, told at the end

// Counts a flight of stairs each time the player ends a turn in another room: every way
// between the rooms of the tower is a stair.
method each_turn {
  if player location != last_room {
    flights = flights + 1
    last_room = player location
  }
}

#include "turns.s"

// The game's own verbs come before verbs.s, so they take precedence over its verbs.

method hello verbs { {hello} {hi} } {
  if this is keeper {
    print "The keeper nods. \"The trapdoor dial? Seven, as it always was.\"\n"
    return
  }
  print "Hello to you too.\n"
}

// An order the keeper obeys: he takes what the player hands him. Anyone else has nobody to
// give it to.
method give object thing visible verbs { {give thing} } {
  if not this is keeper { print "You can't give things to yourself.\n" return }
  if thing location != player { print "You aren't carrying " thing say_the print ".\n" return }
  thing location = this
  print "The keeper takes " thing say_the print " and pockets it.\n"
  this end_turn
}

method climb verbs { {climb up} {climb stairs} } {
  if this refused return
  if this do_go this location up "up" this end_turn
}

// The dial holds the trapdoor locked unless it is turned to 7.
method turn_dial object d visible int n verbs { {turn d to n} {set d to n} } {
  if this refused return
  if not d is dial { print "That is not something to turn.\n" return }
  print "The dial clicks round to " print n print ".\n"
  if n == 7 {
    the_trapdoor locked = 0
    print "Something clunks inside the trapdoor.\n"
  } else the_trapdoor locked = 1
  this end_turn
}

// Opening, as the library's verb does, but the trapdoor tells what keeps it shut and what
// opening it shows.
method open_trapdoor object thing visible verbs { {open thing} } {
  if this refused return
  if thing == the_trapdoor and thing closed and thing locked {
    print "The trapdoor is locked by a brass dial.\n"
    return
  }
  if this do_open thing {
    if thing == the_trapdoor print "Light spills down the stairs.\n"
    this end_turn
  }
}

method light object l visible verbs { {light l} } {
  if this refused return
  if the_lantern carrier != player { print "You have nothing to light it with.\n" return }
  if not l is great_lamp { print "That is not something to light.\n" return }
  print "You touch the lantern's flame to the great lamp. It roars into light, and far out at sea "
        "a ship turns away from the rocks.\n\n*** You have won, having walked " print flights
  print " flights of stairs. ***\n"
  exit
}

method wait_minutes int n verbs { {wait n} {wait n minutes} } {
  if this refused return
  print "You wait " print n print " minutes. Nothing happens.\n"
  this end_turn
}

#include "verbs.s"

method init {
  object hall object stairs object lamp_room object o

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

  the_trapdoor = create trapdoor
  the_trapdoor name = "trapdoor"
  the_trapdoor description = "A heavy trapdoor, locked by the brass dial."
  the_trapdoor location = stairs
  the_trapdoor far_side = lamp_room
  the_trapdoor scenery = 1
  the_trapdoor openable = 1
  the_trapdoor closed = 1
  the_trapdoor locked = 1
  stairs up = the_trapdoor
  lamp_room down = the_trapdoor

  o = create keeper
  o name = "keeper"
  o description = "Weathered and patient, he watches the sea through the window."
  o animate = 1
  o location = hall

  the_lantern = create lantern
  the_lantern name = "small lantern"
  the_lantern description = "A small oil lantern, burning steadily."
  the_lantern portable = 1
  the_lantern lit = 1
  the_lantern location = hall

  o = create brass_key
  o name = "brass key"
  o description = "A small brass key. It fits nothing you have seen."
  o portable = 1
  o location = hall

  o = create dial
  o name = "brass dial"
  o description = "A dial numbered 0 to 9, set into the trapdoor."
  o scenery = 1
  o location = stairs

  o = create great_lamp
  o name = "great lamp"
  o description = "A lamp as tall as a man, waiting for a flame."
  o scenery = 1
  o location = lamp_room

  help_text = "Bring a flame to the great lamp at the top of the tower. The keeper knows the "
              "tower: try KEEPER, HELLO."

  hall begin
  last_room = hall
  print "THE LIGHTHOUSE\nA storm is rising, and the great lamp has gone out.\n\n"
  player look_around
}
