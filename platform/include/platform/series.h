// What a program tells the platform of its races. A series of races has
// ended, on a track, over so many laps, with each race's time: a recorded run
// keeps the session so far at that moment; a replay checks it against the
// recording. The moments of each race (its get-ready screen, its start, each
// lap line, its end) are told to whoever watches the run: a replay finds its
// races and laps by them, a ghost its place. None of it costs the program
// anything or changes anything it sees, and none of it is recorded.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// times: each race's time in hundredths of a second, in the order run.
void series_ended(int track, int laps, const std::vector<std::uint32_t>& times);

// The get-ready screen of a player's race (1..4) on a track, over so many
// laps, is drawn; the race starts with the next key.
void race_ready(int track, int laps, int player);
// The race's clock starts: on a track, over so many laps, for a player.
void race_started(int track, int laps, int player);
// The turtle crossed the finish line: so many laps are done.
void lap_done(int laps);
// The race is over: its time as the program read it, in hundredths of a second,
// and whether it ran all its laps.
void race_ended(std::uint32_t time_cs, bool finished);

}  // namespace platform
