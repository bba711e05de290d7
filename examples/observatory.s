// Marrow's Comet: a complete adventure on the library.
//
// Great-aunt Ada's observatory on the hill, on the one night in ninety years when Marrow's
// Comet comes back. Light a lamp for the cellar, find the key of the dome, bring Hobb the
// automaton to turn the shutter wheel, load the camera, set the telescope to the comet's
// bearing and photograph it before dawn. Dawn comes at turn 150 and ends the game.
//
// What is shown here: twelve rooms, one of them dark; a locked door and its key; a camera that
// opens, closes and holds the plate; a character who follows the player, obeys the library's
// verbs and declines some orders in words of his own; commands that take a number ("turn
// telescope to 117", "wait 30"); a score; a win and a loss.

#include "world.s"

// The game's own property: rooms under the open sky, where Hobb will not go (the dew would
// get into his works). Every object carries it, so only the outdoor rooms need to set it.
property int damp

// The game's own classes: each names its objects for the player. One class may name several
// objects: "bench" is whichever bench is in sight.
class automaton { {hobb} {automaton} {brass automaton} {machine} {robot} }
class letter { {letter} {folded letter} }
class lamp { {lamp} {brass lamp} {old lamp} {oil lamp} }
class matches { {matches} {box of matches} {matchbox} {match} }
class iron_key { {key} {iron key} {big key} }
class iron_door { {door} {iron door} {starry door} }
class desk { {desk} {writing desk} }
class plate { {plate} {glass plate} {photographic plate} }
class camera { {camera} {wooden camera} }
class bench { {bench} {workbench} {potting bench} }
class bedside_table { {table} {bedside table} }
class bed { {bed} {narrow bed} }
class gate { {gate} {iron gate} }
class notebook { {notebook} {black notebook} {book} }
class telescope { {telescope} {great telescope} {brass telescope} }
class wheel { {wheel} {iron wheel} }
class shutter { {shutter} {dome shutter} {slot} }
class compass_rose { {rose} {compass rose} }
class comet { {comet} {tail} }
class stove { {stove} {paraffin stove} }
class books { {books} {shelves} {bookshelves} }
class racks { {racks} {wine racks} {bottles} }
class portraits { {portraits} {pictures} {astronomers} }
class orchids { {orchids} {plants} {flowers} }

object dome
object the_hobb
object the_lamp
object the_matches
object the_key
object the_door
object the_camera
object the_plate
object the_telescope
object the_shutter

int following                 // 1: Hobb comes along when the player leaves his room
object last_room              // where the player was at the end of the last turn
int bearing                   // where the telescope points, in degrees
int comet_bearing             // the bearing at which the comet stands
int key_found                 // 1 once the key has been scored for
int door_scored               // 1 once the door has been scored for
int shutter_scored            // 1 once the shutter has been scored for
int bearing_seen              // 1 once the player has read the comet's bearing
int dawn                      // the turn on which the sun rises and the game is lost
int photographed              // 1 once the comet is on the plate: the game is won

// After every turn that took time: the points that follow from the state of the world, Hobb
// coming along, and the endings: the win (on the turn of the photograph, even the last one of
// the night) and the dawn.
method each_turn {
  // Whoever brings the key out of the dark, the player or Hobb, has found it.
  if not key_found and the_key carrier exists {
    key_found = 1
    this award 10
  }
  if not door_scored and not the_door locked {
    door_scored = 1
    this award 5
  }
  // Hobb follows only when the player has just left the room he is in, so an order that sends
  // him off on his own ("hobb, north") is not undone by his following.
  if following and player location != last_room and the_hobb location == last_room {
    if player location damp {
      following = 0
      print "Hobb stops at the threshold. \"Not out in the dew, thank you. I shall wait "
            "here.\"\n"
    } else {
      the_hobb location = player location
      print "Hobb clanks along after you.\n"
    }
  }
  last_room = player location
  if photographed this end_game "You have photographed Marrow's Comet"
  if turns == dawn - 20 print "Far to the east, the sky is turning grey. Dawn is not far off.\n"
  if turns == dawn {
    print "The sun lifts out of the sea, and the comet fades into the morning sky.\n"
    this end_game "Marrow's Comet is gone for another ninety years"
  }
}

#include "turns.s"

// The game's own verbs come before verbs.s, so they take precedence over its verbs.

method hello verbs { {hello} {hi} } {
  if this == the_hobb {
    print "\"Good evening,\" says Hobb, with a small bow and a whirr. \"Madam Ada said you "
          "would come. The iron wheel in the dome is mine to turn; it is too stiff for anyone "
          "else. Say HOBB, FOLLOW ME and I shall come along.\"\n"
    return
  }
  print "Hello to you too.\n"
}

// An order Hobb takes: he follows the player about until told to stay.
method follow verbs { {follow me} {follow} } {
  if this != the_hobb { print "You can't follow yourself.\n" return }
  following = 1
  print "\"Lead on,\" says Hobb.\n"
  this end_turn
}

method stay verbs { {stay} {stay here} {wait here} } {
  if this != the_hobb { print "You stay where you are.\n" this end_turn return }
  following = 0
  print "Hobb settles on his heels. \"I shall be here.\"\n"
  this end_turn
}

// Taking, as the library's verb does, but Hobb will not touch fire.
method take object thing visible
    verbs { {take thing} {get thing} {pick up thing} {pick thing up} } {
  if this == the_hobb and (thing == the_lamp or thing == the_matches) {
    print "Hobb draws back his hand. \"Fire and clockwork do not mix, I'm afraid.\"\n"
    return
  }
  if this refused return
  if this do_take thing this end_turn
}

// Going out under the sky, as the library's verbs do, except that Hobb declines. Only south
// (from the hall to the garden) and up (from the dome to the roof) lead out of the house.
// (A way that is null has no properties of its own to read, so it is tested first; both sides
// of an "or" are always evaluated.)
method int shuns_dew object way {
  if this != the_hobb or not way exists return 0
  if not way damp return 0
  print "Hobb looks out at the wet night and does not move. \"The dew, you know. It gets into "
        "the escapement.\"\n"
  return 1
}

method go_south verbs { {south} {s} {go south} {go s} } {
  if this shuns_dew this location south return
  if this refused return
  if this do_go this location south "south" this end_turn
}

method go_up verbs { {up} {u} {go up} {go u} {climb ladder} {climb up} } {
  if this shuns_dew this location up return
  if this refused return
  if this do_go this location up "up" this end_turn
}

// Putting in, as the library's verb does, but the camera takes only the plate: that keeps the
// lamp from being shut away where nobody can see it.
method put_in object thing visible object holder visible
    verbs { {put thing in holder} {put thing into holder} } {
  if holder == the_camera and thing != the_plate {
    print "Only a photographic plate fits in the camera.\n"
    return
  }
  if this refused return
  if this do_put thing holder 0 this end_turn
}

method light object thing visible verbs { {light thing} {strike thing} } {
  if this == the_hobb {
    print "Hobb holds up his brass fingers. \"Not I. Fire and clockwork do not mix.\"\n"
    return
  }
  if thing == the_matches {
    print "You strike a match. It flares and burns out; the next one had better go to some "
          "use.\n"
    this end_turn
    return
  }
  if thing != the_lamp { print "That is not something you can light.\n" return }
  if the_lamp lit { print "The lamp is already lit.\n" return }
  if the_matches carrier != player { print "You have nothing to light it with.\n" return }
  the_lamp lit = 1
  the_lamp description = "An old brass lamp, burning with a steady yellow flame."
  print "You strike a match and light the lamp. It burns with a steady yellow flame.\n"
  // Lit in the dark, the lamp shows the room at once.
  if player location dark player look_around
  this end_turn
}

// Examining, as the library's verb does, and reading and searching the same way (a player
// who searches the dark cellar is told that nothing of the name is in sight). The telescope
// also tells its bearing, and the comet and the compass rose give the bearing it needs.
method examine object thing visible
    verbs { {examine thing} {x thing} {look at thing} {read thing} {search thing}
            {look in thing} } {
  if this refused_always return
  if not this do_examine thing return
  if thing == the_telescope {
    print "The scale on its mounting reads " print bearing print " degrees.\n"
  }
  if (thing is comet or thing is compass_rose) and not bearing_seen {
    bearing_seen = 1
    this award 5
  }
  this end_turn
}

// Slides the shutter open (to_open: 1) or shut (0), and changes what it and the dome look like
// to match: a description is a string, so a thing that changes gets a new one.
method slide int to_open {
  this closed = not to_open
  if to_open {
    this description = "The shutter stands open on a long slot of stars."
    dome description = "A great drum of riveted iron. Through the open shutter a slot of "
                       "stars runs up the dome, and the great telescope points out at the "
                       "night. A big wheel on the wall works the shutter. A ladder leads up to "
                       "the roof walk; the iron door is south."
  } else {
    this description = "The iron shutter is closed."
    dome description = "A great drum of riveted iron, shut overhead. The great telescope "
                       "stands in the middle, pointing at the closed shutter, and a big wheel "
                       "on the wall works the shutter. A ladder leads up to the roof walk; "
                       "the iron door is south."
  }
}

// The shutter wheel: too stiff for the player, easy for Hobb.
method turn object thing visible verbs { {turn thing} {turn thing round} } {
  if this refused return
  if not thing is wheel { print "It does not turn.\n" return }
  if this != the_hobb {
    print "You heave at the wheel until your arms ache. It will not move for you.\n"
    return
  }
  if the_shutter closed {
    the_shutter slide 1
    print "Hobb takes the wheel and turns it, steady as a clock. With a groan of old iron, "
          "the shutter slides open, and the night sky fills the slot in the dome.\n"
    if not shutter_scored {
      shutter_scored = 1
      this award 10
    }
  } else {
    the_shutter slide 0
    print "Hobb turns the wheel back, and the shutter grinds shut.\n"
  }
  this end_turn
}

// The number command: the telescope turns on a scale of degrees.
method set_bearing object thing visible int n
    verbs { {turn thing to n} {set thing to n} {point thing at n} {point thing to n} } {
  if this refused return
  if not thing is telescope { print "That has no scale to set.\n" return }
  if n > 359 { print "The scale runs from 0 to 359 degrees.\n" return }
  bearing = n
  print "The telescope swings round on its mounting to " print n print " degrees.\n"
  this end_turn
}

// Aiming at the comet by name, as a player may well try: the dome shows no comet to aim at, so
// the answer says what the telescope takes instead.
method aim verbs { {point telescope at comet} {aim telescope at comet} {turn telescope to comet}
    {aim telescope} } {
  if this refused_always return
  if player location != dome { print "The telescope is in the dome.\n" return }
  print "You can't see the comet from inside the dome. The telescope is turned by its scale, "
        "in degrees: TURN TELESCOPE TO 90, say.\n"
}

// Waiting a number of minutes: one turn each, so the night and its warnings go on meanwhile.
method wait_minutes int n verbs { {wait n} {wait n minutes} {wait for n minutes} } {
  if this refused return
  if n < 1 or n > 60 { print "You can wait from 1 to 60 minutes at a time.\n" return }
  this tell "wait " ("waits ") print n
  if n == 1 print " minute.\n" else print " minutes.\n"
  while n > 0 {
    this end_turn
    n = n - 1
  }
}

// The winning move, with a reason for each thing still missing; each_turn ends the game.
method photograph verbs { {photograph comet} {take photograph} {take a photograph}
    {take photograph of comet} {take a photograph of comet} } {
  if this refused_always return
  if player location != dome { print "You need the telescope for that.\n" return }
  if the_camera location != the_telescope {
    print "The camera must be on the telescope first.\n"
    return
  }
  if the_plate location != the_camera { print "There is no plate in the camera.\n" return }
  if not the_camera closed {
    print "The camera is open: the light would fog the plate. Close it first.\n"
    return
  }
  if the_shutter closed {
    print "The telescope is looking at the inside of a closed shutter.\n"
    return
  }
  if bearing != comet_bearing {
    print "You put your eye to the finder: only stars. The comet is somewhere else.\n"
    this end_turn
    return
  }
  print "You put your eye to the finder, and there it is: Marrow's Comet, its long tail "
        "spread across the stars. You open the lens and count slowly to sixty while the "
        "clockwork drive keeps it steady, then close it again. On the plate, when it is "
        "developed, the comet will be there for ever.\n"
  this award 20
  photographed = 1
  this end_turn
}

#include "verbs.s"

method init {
  object road object garden object greenhouse object hall object library object kitchen
  object cellar object workshop object gallery object bedroom object roof object o
  object holder

  road = create room
  road name = "Hill Road"
  road description = "The road ends here, at the top of the hill, in front of a gate in a "
                     "low stone wall. Beyond it stands your great-aunt Ada's observatory, its "
                     "iron dome black against the stars. The gate to the north is open."
  road damp = 1
  road no_exit = "The road runs back down to the village. You have not come all this way to "
                 "turn round now."

  o = create gate
  o name = "gate"
  o description = "An iron gate, standing open. Stars are worked into its bars."
  o scenery = 1
  o location = road

  garden = create room
  garden name = "Front Garden"
  garden description = "An overgrown garden, silver with dew. The front door of the house "
                       "stands open to the north; a glass greenhouse leans against the wall "
                       "to the east, and the gate is to the south."
  garden damp = 1

  greenhouse = create room
  greenhouse name = "Greenhouse"
  greenhouse description = "Panes of old glass, some of them cracked, with the stars showing "
                           "through. Orchids crowd the shelves around a paraffin stove, and "
                           "a potting bench runs along one side. The way out is west."
  greenhouse damp = 1

  hall = create room
  hall name = "Entrance Hall"
  hall description = "A tall hall, cold and smelling of brass polish. A staircase climbs to "
                     "a gallery. Doorways lead west to the library, east to the kitchen "
                     "and north to a workshop; the front door is south."

  library = create room
  library name = "Library"
  library description = "Books on the stars fill the shelves from floor to ceiling. Ada's "
                        "writing desk stands under the window. The hall is east."

  kitchen = create room
  kitchen name = "Kitchen"
  kitchen description = "A stone-flagged kitchen with a cold range. Worn steps lead down into "
                        "the dark of the cellar. The hall is west."

  cellar = create room
  cellar name = "Cellar"
  cellar description = "A low vault of damp brick, lined with wine racks. The steps lead back "
                       "up to the kitchen."
  cellar dark = 1

  workshop = create room
  workshop name = "Workshop"
  workshop description = "Cogs, springs and half-built clocks lie everywhere, and the smell "
                         "of oil hangs in the air. A long workbench stands against the wall. "
                         "The hall is south."

  gallery = create room
  gallery name = "Gallery"
  gallery description = "A gallery runs round the top of the hall, hung with portraits of "
                        "stern astronomers. A door of riveted iron, painted with stars, is "
                        "to the north; Ada's bedroom is east, and the stairs lead down."

  bedroom = create room
  bedroom name = "Bedroom"
  bedroom description = "A narrow bed under a sloping ceiling, and a bedside table beside "
                        "it. The gallery is west."

  dome = create room
  dome name = "Dome"

  roof = create room
  roof name = "Roof Walk"
  roof description = "A narrow walk with a parapet runs round the outside of the dome. The "
                     "whole sky is open above you. Low over the sea in the east hangs a "
                     "smudge of light with a long pale tail. A compass rose is painted on "
                     "the parapet. The ladder leads down."
  roof damp = 1

  // The map. Exits are one-way, so each way is set from both ends.
  road north = garden
  garden south = road
  garden north = hall
  garden east = greenhouse
  greenhouse west = garden
  hall south = garden
  hall west = library
  hall east = kitchen
  hall north = workshop
  hall up = gallery
  library east = hall
  kitchen west = hall
  kitchen down = cellar
  cellar up = kitchen
  workshop south = hall
  gallery down = hall
  gallery east = bedroom
  bedroom west = gallery
  dome up = roof
  roof down = dome

  // The door is scenery, mentioned in the descriptions of both its rooms; the exits of both
  // rooms lead to the door, not to the rooms.
  the_door = create iron_door
  the_door name = "iron door"
  the_door description = "A door of riveted iron, painted with golden stars. It has a large "
                         "keyhole."
  the_door location = gallery
  the_door far_side = dome
  the_door scenery = 1
  the_door openable = 1
  the_door closed = 1
  the_door locked = 1
  gallery north = the_door
  dome south = the_door

  the_hobb = create automaton
  the_hobb name = "Hobb"
  the_hobb proper = 1
  the_hobb description = "A brass automaton as tall as a man, with glass eyes and a key in "
                         "his back that turns slowly by itself. Ada built him to help in the "
                         "observatory."
  the_hobb animate = 1
  the_hobb obedient = 1
  the_hobb location = workshop

  the_lamp = create lamp
  the_lamp name = "brass lamp"
  the_lamp description = "An old brass lamp with a glass chimney, full of oil but unlit."
  the_lamp portable = 1
  the_lamp location = kitchen

  o = create bench
  o name = "potting bench"
  o description = "A bench crowded with pots and trowels."
  o scenery = 1
  o supporter = 1
  o location = greenhouse

  the_matches = create matches
  the_matches name = "box of matches"
  the_matches description = "A box of matches, kept dry for lighting the stove."
  the_matches portable = 1
  the_matches location = o

  o = create stove
  o name = "paraffin stove"
  o description = "A paraffin stove that keeps the frost from the orchids. It is cold now."
  o scenery = 1
  o location = greenhouse

  o = create orchids
  o name = "orchids"
  o article = "some"
  o description = "Pale orchids, turning their faces to the glass."
  o scenery = 1
  o location = greenhouse

  o = create books
  o name = "books"
  o article = "some"
  o description = "Star atlases, almanacs and tables of the planets, all well thumbed."
  o scenery = 1
  o location = library

  o = create desk
  o name = "writing desk"
  o description = "A walnut writing desk with a hinged lid."
  o scenery = 1
  o container = 1
  o openable = 1
  o closed = 1
  o location = library

  the_plate = create plate
  the_plate name = "glass plate"
  the_plate description = "A photographic plate in a paper sleeve, ready for the camera."
  the_plate portable = 1
  the_plate location = o

  o = create racks
  o name = "wine racks"
  o article = "some"
  o description = "Dusty bottles, laid down long before you were born."
  o scenery = 1
  o location = cellar

  the_key = create iron_key
  the_key name = "iron key"
  the_key article = "an"
  the_key description = "A big iron key with a star cut into its bow."
  the_key portable = 1
  the_key location = cellar
  the_door key = the_key

  o = create bench
  o name = "workbench"
  o description = "A workbench scarred by years of filing and soldering."
  o scenery = 1
  o supporter = 1
  o location = workshop

  the_camera = create camera
  the_camera name = "camera"
  the_camera description = "A wooden plate camera, made to fit the great telescope. Its back "
                           "opens to take a plate."
  the_camera portable = 1
  the_camera container = 1
  the_camera openable = 1
  the_camera closed = 1
  the_camera location = o

  o = create portraits
  o name = "portraits"
  o article = "some"
  o description = "Astronomers in wigs and astronomers in whiskers, all looking upwards."
  o scenery = 1
  o location = gallery

  o = create bed
  o name = "bed"
  o description = "A narrow bed, neatly made, and cold. Ada has not slept in it for weeks."
  o scenery = 1
  o location = bedroom

  o = create bedside_table
  o name = "bedside table"
  o description = "A small table with a candle stub on it."
  o scenery = 1
  o supporter = 1
  o location = bedroom
  holder = o

  o = create notebook
  o name = "notebook"
  o description = "Ada's notebook, in her small neat hand: \"To photograph Marrow's Comet: "
                  "put a plate in the camera and close it, put the camera on the telescope, "
                  "and turn the telescope to the comet's bearing. You will see the comet "
                  "from the roof walk; read its bearing off the compass rose there. Hobb "
                  "turns the iron wheel; it is too stiff for anyone else. Then "
                  "PHOTOGRAPH THE COMET. The iron key is where I always keep it, in the "
                  "cellar; take a lamp.\""
  o portable = 1
  o location = holder

  the_telescope = create telescope
  the_telescope name = "telescope"
  the_telescope description = "The great telescope, long as a rowing boat, on an iron "
                              "mounting that turns it to any bearing. A camera can be fitted "
                              "on top of it."
  the_telescope scenery = 1
  the_telescope supporter = 1
  the_telescope location = dome

  o = create wheel
  o name = "wheel"
  o description = "An iron wheel on the wall, geared to the shutter. It looks very stiff."
  o scenery = 1
  o location = dome

  the_shutter = create shutter
  the_shutter name = "shutter"
  the_shutter scenery = 1
  the_shutter location = dome
  the_shutter slide 0                 // its description, and the dome's

  o = create compass_rose
  o name = "compass rose"
  o description = "A compass rose marked in degrees all round. The comet hangs right over "
                  "the mark for 117."
  o scenery = 1
  o location = roof

  o = create comet
  o name = "comet"
  o description = "Marrow's Comet, low over the sea. By the compass rose on the parapet, it "
                  "stands at 117 degrees."
  o scenery = 1
  o location = roof

  comet_bearing = 117
  dawn = 150
  max_score = 50
  help_text = "Photograph Marrow's Comet before dawn. Ada's letter and her notes tell you "
              "how; Hobb the automaton will help if you ask him (HOBB, HELLO). Orders go "
              "with a comma: HOBB, FOLLOW ME. You can wait a while with WAIT 10. Type "
              "short commands: LOOK, EXAMINE DESK, TAKE LAMP, PUT PLATE IN CAMERA, NORTH "
              "or N, INVENTORY or I, SCORE."
  about_text = "Marrow's Comet, an example adventure for the UMVIR library: twelve rooms, "
               "a dark cellar, a locked door, an automaton and a comet. Read its source to "
               "see how it is made."

  // The player, and what they carry from the start.
  road begin
  last_room = road
  o = create letter
  o name = "letter"
  o description = "Ada's letter, much folded: \"Come to the observatory as soon as you can. "
                  "Marrow's Comet returns this week, for the first time in ninety years, and "
                  "I am too old to climb the dome. My notes are by my bed. Hobb will help "
                  "you. - Ada\""
  o portable = 1
  o location = player

  print "MARROW'S COMET\nAda's letter said the comet comes back this week. Tonight the sky "
        "is clear.\n\n"
  player look_around
}
