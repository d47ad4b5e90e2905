#include "sundrelin/dungeon/rooms_catalogue.h"

// Special rooms set the theme of a level and hold its special monster bands, which take their
// posts and patrol ends from the G marks: families with two bands offer at least three posts.
// Each family leans on one kind of terrain (chasm, water, queen rock, inner doors, windows,
// open cave, gardens) so that it asks for its own way of sneaking past.

namespace sundrelin {
namespace {

constexpr std::string_view special1[] = {
    // Chasm hall: rifts cut it into strips joined by narrow bridges; fliers cross anywhere.
    R"(
####+###+####
#P...ccc...G#
#.cc.ccc.cc.#
+.cc..G..cc.+
#..._ccc!...#
#.cc.ccc.cc.#
#G..>ccc...P#
#.cc.....cc.#
######+######
)",
    // A chasm ring around a platform reached by two bridges.
    R"(
###+####+###
#P........G#
#.cccc.ccc.#
#.c_..>..c.#
+.c..G.!.c.+
#.c......c.#
#.ccc.cccc.#
#G........P#
#####+######
)",
};

constexpr std::string_view special2[] = {
    // A post on an island in a pool: only swimmers and the player reach it.
    R"(
###+##+###
#P......G#
#.~~~~~~.#
#.~B..B~.#
+.~.G!.~.+
#.~._>.~.#
#.~B..B~.#
#.~~~~~~.#
#G......P#
###+##+###
)",
};

constexpr std::string_view special3[] = {
    // A hall cut in two by a queen-rock strip between pools: crossing it is heard.
    R"(
####+###+####
#P....q....G#
#.~~~.q.~~~.#
#.~~~.q.~~~.#
+.....q..._.+
#._...q..G..#
#.~~~.q.~~~.#
#.~~~.q.~~~.#
#G..>.q.!..P#
######+######
)",
};

constexpr std::string_view special4[] = {
    // A hall with three closed rooms along its northern wall.
    R"(
######+######
#G..|...|..G#
#...#...#...#
#..>#.P.#_..#
##|###|###|##
#...........#
+.P..!...P..+
#G.........G#
#############
)",
    // A house in a moat: windows and tables inside, causeways east, west and north.
    R"(
~~~~~~-~~~~~~
~~~~~~.~~~~~~
~~###W|W###~~
~~#π..G..π#~~
~~WG.P._.GW~~
-.|.!...>.|.-
~~W.......W~~
~~#π.G.P.π#~~
~~###W#W###~~
~~~~~~~~~~~~~
)",
};

constexpr std::string_view special5[] = {
    // Cells behind a row of doors; a window wall between the corridor and a back hall.
    R"(
#################
#_.>#!.P#>._#G.!#
##|###|###|###|##
+...............+
#G......P......G#
##W#W#W#|#W#W#W##
#..>..G.._....>.#
########+########
)",
    // Three windowed rooms behind doors above a hall of free-standing windows.
    R"(
###+######+###
#G...W..W...G#
#.!..W..W._..#
##|###|####|##
#............#
+._.>.P..>._.+
#............#
#G..W.>..W..G#
##############
)",
    // Four rooms with doors and windows onto a central corridor.
    R"(
####+######+####
#G....W..W....G#
#.>...|..|..._.#
#.....W..W.....#
###|###..###|###
+.....W..W.....+
#._...|..|...!.#
#.....W..W.....#
#G..>.W.P#..>.G#
#######++#######
)",
};

constexpr std::string_view special6[] = {
    // An irregular lair open to the cave on four sides.
    R"(
??###-####????
?##G...._.###?
##...##.....##
-..P.#..>.G..-
##.....##....#
?#!.G..#..P..#
?##...##..###?
???#..>.G.#???
???##-####????
)",
    // A smaller irregular lair with four openings.
    R"(
?###-####???
##G...._.#??
#...##....##
-.P..#.>.G.-
##..G...##.#
?#.!..#...##
?##..G#.P.#?
??#####-##??
)",
};

constexpr std::string_view special7[] = {
    // A garden of trees and foliage crossed by paths.
    R"(
???"".-."""????
?"T"..G..T""".?
""".T"""".."T"?
-.P."T_T"..G..-
?"".."""".T"""?
?.T"..>..""T"G?
???"""..P"""???
?????""-""?????
)",
    // A dense garden with few clear paths.
    R"(
??"""-"""??""
?"T"...."T""?
""..G.""..."?
"T.""T"".T.""
-..".!.".._.-
"".P."""".G.?
?"T"..>.."T""
?""".."".""??
??"G"T""..P"?
???""-"""????
)",
};

constexpr std::string_view special8[] = {
    // Window pillars, queen rock around a cache, barrels along the walls.
    R"(
####+##W#W##+####
#G..>........>.G#
#.W.W..qqq..W.W.#
#......q!q......#
+..>...qqq...>..+
#.W.W.......W.W.#
#.......P.......#
#G..>..._......G#
########+########
)",
    // A chamber ringed with queen rock, watched through windows from the hall around it.
    R"(
######+######
#G..>...>..G#
#.W###W###W.#
#.#qqqqqqq#.#
#.#q_.P.!q#.#
+.Wq.....qW.+
#.#q>...>q#.#
#.#qqq.qqq#.#
#.W###|###W.#
#G...>P>...G#
######+######
)",
};

constexpr std::string_view special9[] = {
    // Cells on both sides of a guarded corridor.
    R"(
?#?#?#?#?
#########
#SMΔ#_!_#
##|###|##
+.G.P.G.+
##|###|##
#_!_#_!_#
#########
?#?#?#?#?
)",
    // Two rows of cells around a guarded crossing.
    R"(
?###+###?
#_.#P#._#
#!.|.|.!#
####G####
+...P...+
####G####
#S.|.|..#
#M.#.#_Δ#
?###+###?
)",
    // Rudurad alone in a cage at the top, the monolith down below.
    R"(
??##+##??
?#_.P._#?
##.#|#.##
#G.#S#.G#
+..###..+
#..!.>..#
##.#M#.##
?#!P.Δ.#?
??##+##??
)",
    // Four cells around a guarded cross corridor.
    R"(
?####+####?
#_.!#.#!._#
#...|.|...#
#.S.#.#.>.#
#####G#####
+....P....+
#####G#####
#.M.#.#.Δ.#
#...|.|...#
#_.!#.#!._#
?####+####?
)",
};

constexpr std::string_view special10[] = {
    // The artifact on a ledge over the chasm, behind a door.
    R"(
????#????
???#c#???
??#cAc#??
?##.MΔ##?
####|####
#!_#.#_!#
+P.G.G.P+
#>..P..>#
?###+###?
)",
    // A narrow chamber, the artifact between chasms.
    R"(
???##???
??#cc#??
?#cAMc#?
?#c.Δc#?
##c..c##
####|###
+!G...>#
#_.P.G.#
###+####
)",
    // The artifact on a platform ringed by chasm.
    R"(
??#####??
?#ccAcc#?
#cc...cc#
#c.M.Δ.c#
#cc...cc#
####|####
#_..G..>#
+.P.!.G.+
####+####
)",
};

constexpr std::span<const std::string_view> specialRooms[] = {
    special1, special2, special3, special4, special5,
    special6, special7, special8, special9, special10,
};

}  // namespace

std::span<const std::string_view> SpecialRoomTemplates(int kind) {
  if (kind < 1 || kind > SpecialRoomKinds) return {};
  return specialRooms[kind - 1];
}

}  // namespace sundrelin
