// The end of a turn. A game includes this file after world.s and after its own each_turn
// method, and before its own verbs, so that they can end their turns the way the default verbs
// do (verbs.s includes it as well; a file is read once). A command that took time ends with
// `this end_turn`: the turn counter goes up, then each_turn runs with the player as `this`.

method end_turn {
  turns = turns + 1
  player each_turn
}
