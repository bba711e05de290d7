// The default verbs. A game includes this file after its own verbs, which therefore take
// precedence: the first command pattern that fits a command wins. The verbs' methods are named
// verb_look, verb_take and so on, which leaves the plain names to the game's own verbs. Each verb asks whether `this`
// takes the order (refused, refused_always in world.s), carries out the action of world.s, and
// ends the turn when the action was done. Refusals and the commands about the game itself
// (score, help, about, save, restore, quit) take no turn.

#include "turns.s"

method verb_look verbs { {look} {l} } {
  if this refused_always return
  player look_around
  this end_turn
}

method verb_examine object thing visible verbs { {examine thing} {x thing} {look at thing} } {
  if this refused_always return
  if this do_examine thing this end_turn
}

method verb_inventory verbs { {inventory} {i} {inv} } {
  if this refused_always return
  if this do_inventory this end_turn
}

method verb_take object thing visible verbs { {take thing} {get thing} {pick up thing} {pick thing up} } {
  if this refused return
  if this do_take thing this end_turn
}

method verb_drop object thing visible verbs { {drop thing} {put down thing} {put thing down} } {
  if this refused return
  if this do_drop thing this end_turn
}

method verb_put_in object thing visible object holder visible
    verbs { {put thing in holder} {put thing into holder} } {
  if this refused return
  if this do_put thing holder 0 this end_turn
}

method verb_put_on object thing visible object holder visible
    verbs { {put thing on holder} {put thing onto holder} } {
  if this refused return
  if this do_put thing holder 1 this end_turn
}

method verb_open object thing visible verbs { {open thing} } {
  if this refused return
  if this do_open thing this end_turn
}

method verb_close object thing visible verbs { {close thing} {shut thing} } {
  if this refused return
  if this do_close thing this end_turn
}

method verb_lock object thing visible object k visible verbs { {lock thing with k} } {
  if this refused return
  if this do_lock thing k this end_turn
}

method verb_unlock object thing visible object k visible verbs { {unlock thing with k} } {
  if this refused return
  if this do_unlock thing k this end_turn
}

method verb_north verbs { {north} {n} {go north} {go n} } {
  if this refused return
  if this do_go this location north "north" this end_turn
}
method verb_south verbs { {south} {s} {go south} {go s} } {
  if this refused return
  if this do_go this location south "south" this end_turn
}
method verb_east verbs { {east} {e} {go east} {go e} } {
  if this refused return
  if this do_go this location east "east" this end_turn
}
method verb_west verbs { {west} {w} {go west} {go w} } {
  if this refused return
  if this do_go this location west "west" this end_turn
}
method verb_northeast verbs { {northeast} {ne} {go northeast} {go ne} } {
  if this refused return
  if this do_go this location northeast "northeast" this end_turn
}
method verb_northwest verbs { {northwest} {nw} {go northwest} {go nw} } {
  if this refused return
  if this do_go this location northwest "northwest" this end_turn
}
method verb_southeast verbs { {southeast} {se} {go southeast} {go se} } {
  if this refused return
  if this do_go this location southeast "southeast" this end_turn
}
method verb_southwest verbs { {southwest} {sw} {go southwest} {go sw} } {
  if this refused return
  if this do_go this location southwest "southwest" this end_turn
}
method verb_up verbs { {up} {u} {go up} {go u} } {
  if this refused return
  if this do_go this location up "up" this end_turn
}
method verb_down verbs { {down} {d} {go down} {go d} } {
  if this refused return
  if this do_go this location down "down" this end_turn
}

method verb_wait verbs { {wait} {z} } {
  if this refused return
  if this do_wait this end_turn
}

method verb_score verbs { {score} } {
  if this refused_always return
  this show_score
}

method verb_help verbs { {help} } {
  if this refused_always return
  if help_text != no_text { print help_text print "\n" return }
  print "Type short commands in plain English: LOOK, EXAMINE LAMP, TAKE KEY, PUT KEY IN BOX, "
        "OPEN DOOR, NORTH or N. Give someone an order with a comma: ROBOT, OPEN DOOR. INVENTORY (I) "
        "lists what you carry; SAVE, RESTORE and QUIT do what they say.\n"
}

method verb_about verbs { {about} } {
  if this refused_always return
  if about_text != no_text { print about_text print "\n" return }
  print "A game written with the UMVIR library.\n"
}

method verb_save verbs { {save} } {
  if this refused_always return
  save
}

method verb_restore verbs { {restore} } {
  if this refused_always return
  if load player look_around
}

method verb_quit verbs { {quit} {q} } {
  if this refused_always return
  quit
}
