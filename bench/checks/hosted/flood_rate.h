// How often a host updates its gauges, and so how many starts of one
// sound in a row, with no input between, make a flood.
#pragma once

namespace bench {

// A host of the era updates its gauges about 18 times a second: a sound
// started at this many updates in a row, with no input between, is
// started every update for a second, a flood.
constexpr int HOST_UPDATES_A_SECOND = 18;
constexpr int FLOOD_UPDATES = HOST_UPDATES_A_SECOND;

}  // namespace bench
