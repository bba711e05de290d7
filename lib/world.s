// The world model: the properties, classes, globals and helper methods of the library, and the
// actions that the default verbs carry out. A game includes this file first, before anything of
// its own; docs/library.md describes every name declared here.
//
// Every method below is written for the object it runs on (`this`): the actions for the one who
// acts (the player, or a character given an order), the naming helpers for the thing named.
// An action returns 1 when it did something that takes a turn and 0 when it refused.

// Naming.
property string name          // short name used in sentences: "brass key"
property string article       // indefinite article; "a" when not set ("an", "some")
property int proper           // 1: a proper name, printed without any article ("Anna")
property string description   // what examining it says; the text a room shows on arrival

// Where things are.
property object location      // the room, thing or person that holds it; null: nowhere

// Rooms and their exits: each exit is a room, a door, or null where there is no way.
property object north
property object south
property object east
property object west
property object northeast
property object northwest
property object southeast
property object southwest
property object up
property object down
property string no_exit       // a room's own text for a way it has not; the library's if not set
property int dark             // 1: a room that needs a light source to be seen

// Things.
property int portable         // 1: can be picked up and carried
property int scenery          // 1: not listed when the room or holder is described
property int lit              // 1: gives light to the room it is in (a light source)
property int container        // 1: things can be put in it
property int supporter        // 1: things can be put on it
property int openable         // 1: can be opened and closed (containers and doors)
property int closed           // 1: shut; a closed container hides what it holds
property int locked           // 1: locked; a locked thing cannot be opened
property object key           // the thing that locks and unlocks it; null: it has no lock
property object far_side      // set on a door: the room on its other side

// People.
property int animate          // 1: a person, who can be addressed with a comma
property int obedient         // 1: a person who carries out the library's verbs when told to

class room { }
class self { {me} {myself} {yourself} }

int turns                     // turns taken so far
int score                     // points scored so far
int max_score                 // points a game can score; 0 when the game does not say
string help_text              // what "help" prints; the library's text if not set
string about_text             // what "about" prints; the library's text if not set
string no_text                // never set: the unset value of every string property

// Naming helpers.

// "brass key": the name, or "thing" for something the game has given no name.
method say_name {
  if this name == no_text print "thing" else print this name
}

// "a brass key", "an apple", "Anna".
method say_a {
  if this proper { this say_name return }
  if this article == no_text print "a " else { print this article print " " }
  this say_name
}

// "the brass key", "Anna".
method say_the {
  if not this proper print "the "
  this say_name
}

// "The brass key", "Anna": at the start of a sentence.
method say_cap_the {
  if not this proper print "The "
  this say_name
}

// The subject and verb of a sentence about the one acting: "You take", "The robot takes".
method tell string mine string theirs {
  if this == player { print "You " print mine return }
  this say_cap_the print " " print theirs
}

// Where things are.

// 1 when this is held by outer, directly or through any number of holders.
method int within object outer {
  object h
  h = this location
  while h exists {
    if h == outer return 1
    h = h location
  }
  return 0
}

// The person who carries this, directly or inside anything they carry; null when nobody does.
method object carrier {
  object h
  h = this location
  while h exists {
    if h animate return h
    h = h location
  }
  return h
}

// 1 when this can be seen from inside place: it is in place, directly or through holders none
// of which is a closed container.
method int seen_in object place {
  object h
  h = this location
  while h exists {
    if h == place return 1
    if h container and h closed return 0
    h = h location
  }
  return 0
}

// 1 when this room can be seen in: it is not dark, or a light source is seen in it.
method int lit_here {
  object o
  if not this dark return 1
  o = object 1
  while o exists {
    if o lit and o seen_in this return 1
    o = o next
  }
  return 0
}

// Selectors.

// What the player can see: what they carry, and in a lit room what is in it, doors included
// from either side.
method int visible "There is no such thing in sight.\n" {
  if this == player or this seen_in player return 1
  if not player location lit_here return 0
  return (this seen_in player location) or this far_side == player location
}

// Whom the player can address with a comma: another person in the same room, when the room can
// be seen in. The player is not among them, so "me, look" is no order.
method int select_addressee "You can't see anyone of that name here.\n" {
  return this animate and this != player and this location == player location
     and player location lit_here
}

// Orders. Every verb asks one of these first, so that a character told to do something either
// does it as `this` or declines, and never carries out the player's own moves.

// Declines unless this is the player or an obedient person.
method int refused {
  if this == player or this obedient return 0
  this say_cap_the print " has better things to do.\n"
  return 1
}

// Declines unless this is the player: for looking, the inventory and the game's own commands.
method int refused_always {
  if this == player return 0
  this say_cap_the print " has better things to do.\n"
  return 1
}

// Lists and descriptions.

// 1 when this is listed among what holder shows: the player and scenery are not, and the people
// in a room get a line of their own.
method int shown_in object holder {
  return this location == holder and this != player and not this scenery
     and not (this animate and holder is room)
}

method int count_in {
  object o int n
  o = object 1
  while o exists {
    if o shown_in this n = n + 1
    o = o next
  }
  return n
}

// "a lamp, a key and an apple": what this holds, as count_in counts it.
method list_in {
  object o int n int i
  n = this count_in
  o = object 1
  while o exists {
    if o shown_in this {
      i = i + 1
      if i > 1 { if i == n print " and " else print ", " }
      o say_a
    }
    o = o next
  }
}

// "The box holds a coin." for an open container, "The table has a cup on it." for a supporter,
// when it holds something (scenery included, since only its own listing is left out), then the
// same for each thing it holds.
method describe_contents {
  object o
  if not this container and not this supporter return
  if this container and this closed return
  if this count_in == 0 return
  this say_cap_the
  if this supporter { print " has " this list_in print " on it.\n" }
  else { print " holds " this list_in print ".\n" }
  o = object 1
  while o exists {
    if o shown_in this o describe_contents
    o = o next
  }
}

// What is in or on each thing that this person carries: "The bag holds a coin."
method describe_held {
  object o
  o = object 1
  while o exists {
    if o location == this o describe_contents
    o = o next
  }
}

// The description of the room this is in, as this sees it: its name (left out when it has none),
// its description, what is there and who.
method look_around {
  object r object o
  r = this location
  if not r lit_here { print "In the dark\nIt is too dark to see anything here.\n" return }
  if r name != no_text { print r name print "\n" }
  if r description != no_text { print r description print "\n" }
  if r count_in > 0 { print "You notice " r list_in print " here.\n" }
  o = object 1
  while o exists {
    if o location == r and o != player o describe_contents
    o = o next
  }
  o = object 1
  while o exists {
    if o location == r and o animate and o != player and not o scenery {
      o say_cap_the print " is here.\n"
    }
    o = o next
  }
}

// Turns and score.

// "Score: 5 of 10 points, in 12 turns."
method show_score {
  print "Score: " print score
  if max_score > 0 { print " of " print max_score }
  // The noun agrees with the number just before it: "1 point", "0 of 1 point", "3 of 10 points".
  if (max_score == 0 and score == 1) or max_score == 1 print " point" else print " points"
  print ", in " print turns
  if turns == 1 print " turn.\n" else print " turns.\n"
}

// Adds points to the score and says so: "(You score 5 points.)"
method award int points {
  score = score + points
  print "(You score " print points
  if points == 1 print " point.)\n" else print " points.)\n"
}

// Ends the game with a closing line and the score.
method end_game string text {
  print "\n*** " print text print " ***\n\n"
  this show_score
  exit
}

// Starts the game in this room: creates the player and puts them here.
method begin {
  player = create self
  player name = "yourself"
  player proper = 1
  player animate = 1
  player location = this
}

// Actions, carried out by `this`. Each returns 1 when it was done and 0 when it was refused.

method int do_examine object thing {
  if thing description == no_text {
    print "You find nothing unusual about " thing say_the print ".\n"
  } else {
    print thing description print "\n"
  }
  if thing openable {
    thing say_cap_the
    if thing closed print " is closed.\n" else print " is open.\n"
  }
  thing describe_contents
  if thing animate and thing != player and thing count_in > 0 {
    thing say_cap_the print " is carrying " thing list_in print ".\n"
    thing describe_held
  }
  return 1
}

method int do_take object thing {
  object h
  if thing == this or thing == player { print "Nobody can carry themselves.\n" return 0 }
  if thing location == this {
    this tell "already have " ("already has ") thing say_the print ".\n"
    return 0
  }
  if thing animate { thing say_cap_the print " would not care for that.\n" return 0 }
  if not thing portable { thing say_cap_the print " won't budge.\n" return 0 }
  h = thing carrier
  if h exists and h != this {
    if h == player print "You won't" else { h say_cap_the print " won't" }
    print " let go of " thing say_the print ".\n"
    return 0
  }
  thing location = this
  this tell "take " ("takes ") thing say_the print ".\n"
  return 1
}

method int do_drop object thing {
  if thing carrier != this {
    this tell "aren't carrying " ("isn't carrying ") thing say_the print ".\n"
    return 0
  }
  // A thing put down where nobody can see could never be found again.
  if not this location lit_here {
    this tell "would never find " ("would never find ") thing say_the print " again in the dark.\n"
    return 0
  }
  thing location = this location
  this tell "drop " ("drops ") thing say_the print ".\n"
  return 1
}

// Puts thing in holder, or on it when on is 1.
method int do_put object thing object holder int on {
  if thing carrier != this {
    this tell "aren't carrying " ("isn't carrying ") thing say_the print ".\n"
    return 0
  }
  if holder == thing or holder within thing {
    this tell "can't put something inside itself.\n" ("can't put something inside itself.\n")
    return 0
  }
  if on {
    if not holder supporter {
      this tell "can't put things on " ("can't put things on ") holder say_the print ".\n"
      return 0
    }
  } else {
    if not holder container {
      this tell "can't put things in " ("can't put things in ") holder say_the print ".\n"
      return 0
    }
    if holder closed { holder say_cap_the print " is closed.\n" return 0 }
  }
  thing location = holder
  this tell "put " ("puts ") thing say_the
  if on print " on " else print " in "
  holder say_the print ".\n"
  return 1
}

method int do_open object thing {
  if not thing openable { this tell "can't open " ("can't open ") thing say_the print ".\n" return 0 }
  if not thing closed { thing say_cap_the print " is already open.\n" return 0 }
  if thing locked { thing say_cap_the print " is locked.\n" return 0 }
  thing closed = 0
  this tell "open " ("opens ") thing say_the print ".\n"
  thing describe_contents
  return 1
}

method int do_close object thing {
  if not thing openable { this tell "can't close " ("can't close ") thing say_the print ".\n" return 0 }
  if thing closed { thing say_cap_the print " is already closed.\n" return 0 }
  thing closed = 1
  this tell "close " ("closes ") thing say_the print ".\n"
  return 1
}

// Checks shared by locking and unlocking: thing has a lock, and k, held by this, fits it.
method int key_fits object thing object k {
  if k location != this {
    this tell "aren't holding " ("isn't holding ") k say_the print ".\n"
    return 0
  }
  if thing key != k {
    k say_cap_the print " doesn't fit " thing say_the print ".\n"
    return 0
  }
  return 1
}

method int do_lock object thing object k {
  if not thing key exists { this tell "can't lock " ("can't lock ") thing say_the print ".\n" return 0 }
  if thing locked { thing say_cap_the print " is already locked.\n" return 0 }
  if not thing closed {
    this tell "will have to close " ("will have to close ") thing say_the print " first.\n"
    return 0
  }
  if not this key_fits thing k return 0
  thing locked = 1
  this tell "lock " ("locks ") thing say_the print " with " k say_the print ".\n"
  return 1
}

method int do_unlock object thing object k {
  if not thing key exists { this tell "can't unlock " ("can't unlock ") thing say_the print ".\n" return 0 }
  if not thing locked { thing say_cap_the print " isn't locked.\n" return 0 }
  if not this key_fits thing k return 0
  thing locked = 0
  this tell "unlock " ("unlocks ") thing say_the print " with " k say_the print ".\n"
  return 1
}

// Goes through way, one of the exits of the room this is in; dir names the way ("north").
method int do_go object way string dir {
  object dest
  if not way exists {
    if this location no_exit == no_text this tell "can't go that way.\n" ("can't go that way.\n")
    else { print this location no_exit print "\n" }
    return 0
  }
  dest = way
  if way far_side exists {
    if way closed { way say_cap_the print " is closed.\n" return 0 }
    if way location == this location dest = way far_side else dest = way location
  }
  if this != player { this say_cap_the print " goes " print dir print ".\n" }
  this location = dest
  if this == player this look_around
  return 1
}

method int do_inventory {
  if this count_in == 0 { print "You are empty-handed.\n" return 1 }
  print "You are carrying " this list_in print ".\n"
  this describe_held
  return 1
}

method int do_wait {
  this tell "wait a while.\n" ("waits a while.\n")
  return 1
}
