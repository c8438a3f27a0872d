// The recorded input as a replay hands it in, in place of the host's: it
// reaches the machine the way the host's own did (the input functions of
// platform/host.h), without being recorded again.
#pragma once

namespace platform {
class Machine;
}

namespace platform::record {
struct Event;
}

namespace platform::input {

// A recorded event of the host's input, handed to the machine as the host handed it.
void put(Machine& m, const record::Event& e);

}  // namespace platform::input
