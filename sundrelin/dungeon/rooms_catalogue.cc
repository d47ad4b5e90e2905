#include "sundrelin/dungeon/rooms_catalogue.h"

// Template language: # wall, + wall that may become a door (an entry), - opening without a
// door, . floor, P patrol point or start, _ stone place, > stairs or barrel place, ! item place,
// | inner door, B a random obstacle or floor, T banana tree, W window, l campfire, π table,
// " foliage, ~ shallow water, c chasm, q queen rock, G guard post, S M A Δ story positions,
// ? whatever the cave holds.
//
// Ordinary rooms give the level its rhythm of sight lines and cover: pillars, shelves and
// corners cut long views; tables, barrels, foliage and trees are places to hide or to climb;
// windows show without letting through; campfires light what they are near; queen rock betrays
// footsteps. Each room has several entries so that it joins the tunnels from more than one side,
// and its places keep clear of doorways, since barrels and tables are put on them later.

namespace sundrelin {
namespace {

constexpr std::string_view bigRooms[] = {
    // Pillared hall: two rows of pillars break the sight lines along it; a table in the middle.
    R"(
###+########+###
#P.._......_..P#
+.#.#.#..#.#.#.+
#.>..B.π..B..>.#
+.#.#.#..#.#.#.+
#P..!......!..P#
###+########+###
)",
    // Twin chambers joined by an inner door, a foliage screen across the eastern one.
    R"(
####+######+####
#P.._.#""..._.P#
#.....#"".....>#
+.π.>.|....B...+
#.....#"".....!#
#!..P.#""......#
####+######+####
)",
    // Two corridors around a block of niches.
    R"(
###+##+###
+..P..P..+
#.#>B#!#.#
#.#!##>B.#
+..P..P..+
###+##+###
)",
    // Mess hall: tables around a campfire, bright but with a hiding place at every turn.
    R"(
###+###+###
#P.......P#
#.π.π_π.π.#
+....l....+
#.π.π!π.π.#
#>.......>#
###########
)",
    // Storeroom: a block of shelves in the middle that patrols circle, barrels in the corners.
    R"(
?####+####?
##>..P..>##
+..#...#..+
#!.#.B.#._#
+..#...#..+
##>..P..>##
?####+####?
)",
    // Gallery split lengthwise by window panes: guards see across but must walk round.
    R"(
####+#######+####
#P.._...!...._.P#
+..WWWW.B.WWWW..+
#>...>..P..>...!#
####+#######+####
)",
    // Corridor of niches: one long sight line with alcoves to duck into.
    R"(
#+###+###+###+#
#.#_#.#>#.#!#.#
#P...........P#
#.#>#B#_#.#>#.#
#+###########+#
)",
    // Shrine: two foliage groves around a cache, trees to climb at the corners.
    R"(
?###+###+###?
#P..T...T..P#
+.."""."""..+
#_.."">"".._#
+.."""."""..+
#!..T...T..!#
?###########?
)",
    // L-shaped barracks with a side room behind a door.
    R"(
#####+######
#P.._.#>.!.#
#.....|....+
#.π.π.#.P..#
#.....####+#
+..P.>#?????
#!..._#?????
######??????
)",
    // Cistern: a walkway around a pool, its island reached by wading or by the southern gap.
    R"(
###+####+###
#P........P#
#.~~~~~~~~.#
+.~>.__.!~.+
#.~~~..~~~.#
#.~~~..~~~.#
#_...P...._#
#####+######
)",
    // Great hall with a closed treasury, a lit corner and a foliage patch.
    R"(
###+###########
#P....#...._.P#
#.##|##.......#
#.#>.!#..l....+
#.#_..#.......#
+.######.####.#
#......"""...>#
#.π.π.."""...!#
#>....P.....P.#
#######+#######
)",
    // Kitchen: a lit hearth room between two doors, dining tables on either side.
    R"(
###+######+###
#P...#..#...P#
#.π..#l.#..π.#
+....|..|....+
#_.>.#..#.>._#
#..!.#..#.!..#
#...P#..#P...#
######+#######
)",
    // Orchard hall: scattered banana trees and a foliage bed over a cache.
    R"(
####+####+#####
#P....T.....!P#
#.T..."""..T..#
+....."_"..>..+
#.>..."""....T#
#.T.....T..._.#
#!.P........T.#
#######+#######
)",
    // Round tower: a central pillar to circle around, out of a guard's sight.
    R"(
???#+#???
??#_.>#??
?#.....#?
#P.###.P#
+..#B#..+
#!.###.!#
?#.....#?
??#>._#??
???#+#???
)",
    // Guard post: two closets watching one long hall.
    R"(
##+########
#P..|...>.#
#...#.π.._#
#####...###
+!..|....P+
#...#.π...#
#>._#...!.#
#####+#####
)",
    // Study: two small rooms behind doors and a back corridor.
    R"(
####+###
#P.|._!#
#..#...#
#>.#.P.#
##|###.#
#!...B.+
######+#
)",
    // Vestibule ringed with queen rock: reaching the cache is heard.
    R"(
###+###+###
#P.qqqqq.P#
#..q_>_q..#
+..q.!.q..+
#..qqqqq..#
#>.......>#
#####+#####
)",
    // Colonnade: window pillars, and two campfires lighting the middle of a long hall.
    R"(
###+#######+#####
#P..W.._.._.W..P#
+.>.........B.>.+
#.!.W..l.l....!.#
#...W...P...W...#
#####+#####+#####
)",
    // Keep: four corner rooms behind doors around a court with foliage and a tree.
    R"(
##+######+##
#P..#..#..P#
#.>.|..|._.#
#...#..#...#
##|##..##|##
#....""....#
+..T.""._..+
#....""....#
##|##..##|##
#...#..#...#
#.!.|..|.>.#
#P..#..#..P#
##+######+##
)",
    // Cross-shaped chapel: a lit nave with two aisles behind doors.
    R"(
????#+#+#????
????#P._#????
????#...#????
#####.l.#####
#>..|.....|.+
#!..#.....#.#
+...#..π..#.+
#.._#.....#!#
#...|.....|>#
#####.l.#####
????#...#????
????#_.P#????
????##+##????
)",
    // Tavern: many tables to hide under between two campfires.
    R"(
####+######+####
#>.._..π..π..P.#
#.π..π....._.π.#
+....l..P..l...+
#.π.......π..π.#
#P..π.!.π...>..#
####+######+####
)",
    // Archive: a small maze of shelves and doors, every sight line short.
    R"(
#+########+###
#P.#..>.#...P#
#..#.##.#.##.#
#..|.#_.|..#.#
##.#.#..#..#!#
#..#.####..#.#
#_.#...!...#.+
#B.P...#...>.#
#####+########
)",
    // Moat room: a walled chamber inside a ring of water, open to the south only.
    R"(
####+###+####
#P.........P#
#.~~~~~~~~~.#
#.~#######~.#
+.~#>._.!#~.+
#.~#..P..#~.#
#.~###|###~.#
#.~~~...~~~.#
#_....B...._#
#P...>.>...P#
######+######
)",
    // Two-storey hall: an upper room looks through windows into a lit hall; a back room below.
    R"(
######+######
#P.._...._.P#
#.>.......>.#
###W##|##W###
#...........#
+..W..l..W..+
#.!W.....W!.#
#...........#
####|###|####
#.....B.....#
#P..>....._P#
######+######
)",
    // Overgrown ruin: foliage everywhere and a broken inner wall around a hidden corner.
    R"(
#####+#######
#P..""".._..#
#..""..""".P#
#.##.##.##..#
#.#>..""..#.#
+.#.""B"".#.+
#.#!..""._#.#
#.##.##.##..#
#..""..""".P#
#P..""".._..#
#.....>.....#
######+######
)",
    // Cell block: closets on both sides of a lit central passage.
    R"(
###+######+###
#P..........P#
#.#|##.##|#..#
#.#_#...#>#..#
#.####.####..#
#......l.....+
+.....l......#
#.####.####..#
#.#>#...#!#..#
#.#|##.##|#..#
#P..........P#
###+######+###
)",
    // Terrace: pools to wade and a queen-rock corridor up to a cache.
    R"(
####+####+####
#P...qqq...._#
#.~~.q>q.~~..#
+.~~.q.q.~~..+
#....q.q....P#
#.!..q.q..>..#
#.B..qqq..!..#
#_...........#
######+#######
)",
    // Grove: a ring of foliage around two banana trees.
    R"(
???###+###??
??#_.....P#?
?#..""""...#
#..""..""..#
#.""...."".#
+."..TT..".+
#>""....""!#
#..""..""..#
?#..""""..#?
??#P...._#??
???###+###??
)",
    // Watchtower: rooms above and below look into the lit hall through windows.
    R"(
###+#+#####
#P..|.._.P#
#...#.....#
#W#W#|#W#W#
#.........#
+.>..l..>.+
#..._.....#
#.........#
#W#W#|#W#W#
#!..#..._.#
#P..|...!.#
#####+#####
)",
    // Courtyard house: closed rooms around a foliage court with a tree and a fire.
    R"(
###+#########
#P.._#>...!P#
#....|......#
#....#..π...#
###|###.#####
+.."""......+
#.""T""..l..#
#.."""......#
###|####|####
#>.!.#..P._.#
####+########
)",
    // Dining hall: rows of long tables along a lit aisle.
    R"(
###+#####+###
#P.........P#
#..πππ.πππ..#
+.._.....!..+
#..πππ.πππ..#
#>....l....>#
#..πππ.πππ..#
#_P.......P!#
######+######
)",
    // Antechamber: a closed inner room between two waiting rooms.
    R"(
##+########+##
#P.#>....>#.P#
#..|......|..#
#..#.._!..#..#
#..#......#..#
+..#B.P..B#..+
##############
)",
    // Small study with a closet and a back door.
    R"(
#+######
#P.|._!#
#..#...#
#_.#.π.#
#.##.>.#
+......#
#>.P.B.#
######+#
)",
    // Split room: a window wall with one door, each half watching the other.
    R"(
###+####+###
#P...W.._..#
#.>..W..π.P#
#....|.....+
+.!..W..π..#
#...BW...>.#
#_..PW.....#
#...>W..!..#
##+#########
)",
    // Grand hall: rows of trees and tables, two campfires in the middle.
    R"(
######+###+#####
#P..._........P#
#.T..T..T..T..>#
#..............#
#.πππ..l..πππ..#
+..............+
#.πππ..l..πππ..#
#..............#
#.T..T..T..T..!#
#P..._.>......P#
######+###+#####
)",
};

constexpr std::string_view smallRooms[] = {
    // Store with two random cells.
    R"(
####+####
#P.._...#
+..B.B..+
#...!.P.#
####+####
)",
    // Room with a closet.
    R"(
#+#######
#P.#..._#
+..|.!..+
#_.#..P.#
#####+###
)",
    // Room filled with foliage.
    R"(
?##+##?
#P..._#
#."""!#
+.""".+
#_"""P#
#.....#
?##+##?
)",
    // Cross room with four ways in.
    R"(
?#+#?
#_._#
+.P.+
#_.!#
?#+#?
)",
    // Barrel room.
    R"(
##+####
#P..._#
+.B.B.+
#!...P#
####+##
)",
    // Three closets off a short corridor.
    R"(
#+###+#
#.|P|.#
#_#.#!#
#.|.|.#
###+###
)",
    // Two rooms, one overgrown.
    R"(
####+######
#P...|..._#
#."".#.B..#
+.""!#..P.+
#."".#....#
#_...|.!..#
######+####
)",
    // A blocked middle row to walk around.
    R"(
?#+#+#?
#P...!#
+.BBB.+
#_...P#
?#####?
)",
    // Octagonal glade with a foliage heart.
    R"(
???##+##???
??#P..._#??
##.."""..##
+..""B""..+
##..""".!##
??#_...P#??
???##+##???
)",
};

}  // namespace

std::span<const std::string_view> BigRoomTemplates() { return bigRooms; }
std::span<const std::string_view> SmallRoomTemplates() { return smallRooms; }

}  // namespace sundrelin
