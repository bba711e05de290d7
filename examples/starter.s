// The Garden Party: a starter game on the library, to copy and grow.
//
// Two rooms joined by a locked door, a lantern for the dark kitchen, a cupboard and a table, and
// a gardener who answers a greeting and will unlock his door when told to. Carry the pie out to
// the garden table before the guests arrive.

#include "world.s"

// The game's own classes: each names its objects for the player.
class gardener { {gardener} {old gardener} {man} }
class lantern { {lantern} {lamp} }
class brass_key { {key} {brass key} }
class green_door { {door} {green door} }
class flowerpot { {flowerpot} {pot} {flower pot} }
class garden_table { {table} {garden table} }
class cupboard { {cupboard} }
class pie { {pie} {apple pie} }

object garden
object kitchen
object the_door
object the_cupboard
object the_pie
object the_table
int pie_found                 // 1 once the pie has been picked up
int guests_due                // the turn on which the guests arrive

// Runs after every turn that took time: the score for the pie, the end of the game, and the
// guests on their way.
method each_turn {
  if not pie_found and the_pie location == player {
    pie_found = 1
    this award 5
  }
  if the_pie location == the_table {
    this award 5
    this end_game "The pie is on the table, and the party can begin"
  }
  if turns == guests_due - 10 print "Voices drift over the wall: the guests are on their way.\n"
  if turns == guests_due {
    print "The gate creaks open, and the guests find an empty table.\n"
    this end_game "The party is a disappointment"
  }
}

#include "turns.s"

// What the player can reach: what is in sight, and in the kitchen, lit or not, the door and the
// cupboard, which can be found by touch. So the dark kitchen is no trap: whoever shuts the
// lantern in the cupboard can feel for the cupboard or the door and open it.
method int within_reach "There is no such thing in sight.\n" {
  if this visible return 1
  return player location == kitchen and (this == the_door or this == the_cupboard)
}

// The game's own verbs come before verbs.s, so they take precedence over its verbs.

method hello verbs { {hello} {hi} } {
  if this is gardener {
    print "\"Afternoon! The pie's in the kitchen cupboard. Door's locked, mind: tell me to "
          "unlock it, and I will.\"\n"
    return
  }
  print "Hello to you too.\n"
}

// Orders: the gardener unlocks his own door when told to, and hands over the key. Every other
// command, the player's own unlocking included, is carried out as the library's verb would.
// Opening, as the library's verb does, but of what is within reach.
method open_by_touch object thing within_reach verbs { {open thing} } {
  if this refused return
  if this do_open thing this end_turn
}

method unlock_door object thing within_reach object k visible verbs { {unlock thing with k} } {
  if this is gardener and thing == the_door {
    if this do_unlock thing k {
      k location = player
      this description = "Old and brown as a walnut, and pleased to have been of use."
      print "He hands you the key with a wink.\n"
      this end_turn
    }
    return
  }
  if this refused return
  if this do_unlock thing k this end_turn
}

#include "verbs.s"

method init {
  object o object gardener_o

  garden = create room
  garden name = "Cottage Garden"
  garden description = "Hollyhocks lean against the old brick wall. The cottage's green door "
                       "is to the east."
  kitchen = create room
  kitchen name = "Kitchen"
  kitchen description = "A low kitchen smelling of baking. The way out is west."
  kitchen dark = 1

  the_door = create green_door
  the_door name = "green door"
  the_door description = "A stout door, painted green long ago."
  the_door location = garden
  the_door far_side = kitchen
  the_door scenery = 1
  the_door openable = 1
  the_door closed = 1
  the_door locked = 1
  garden east = the_door
  kitchen west = the_door
  garden no_exit = "The wall is too high to climb."

  gardener_o = create gardener
  gardener_o name = "gardener"
  gardener_o description = "Old and brown as a walnut."
  gardener_o animate = 1
  gardener_o location = garden

  o = create brass_key
  o name = "brass key"
  o description = "A heavy brass key."
  o portable = 1
  o location = gardener_o
  the_door key = o

  o = create lantern
  o name = "lantern"
  o description = "A storm lantern, burning brightly."
  o portable = 1
  o lit = 1
  o location = garden

  o = create flowerpot
  o name = "flowerpot"
  o description = "An empty clay flowerpot."
  o portable = 1
  o container = 1
  o location = garden

  the_table = create garden_table
  the_table name = "garden table"
  the_table description = "A weathered table, laid for a party."
  the_table supporter = 1
  the_table location = garden

  the_cupboard = create cupboard
  the_cupboard name = "cupboard"
  the_cupboard description = "A tall pine cupboard."
  the_cupboard container = 1
  the_cupboard openable = 1
  the_cupboard closed = 1
  the_cupboard location = kitchen

  the_pie = create pie
  the_pie name = "apple pie"
  the_pie article = "an"
  the_pie description = "Golden, and still warm."
  the_pie portable = 1
  the_pie location = the_cupboard

  max_score = 10
  guests_due = 40
  help_text = "Find the pie and put it on the garden table before the guests arrive. "
              "The gardener can help: try GARDENER, HELLO."
  about_text = "The Garden Party, a starter game for the UMVIR library. Copy it and make it "
               "your own."

  garden begin
  print "THE GARDEN PARTY\nThe guests are coming at four, and the pie is still indoors.\n\n"
  player look_around
}
