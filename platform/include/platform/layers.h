// What a host lays over the picture through the core, for every host alike.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Machine;

// How long a host's warning shows.
constexpr std::int64_t kWarningNs = 4'000'000'000;

// A warning of the host's own (a file it could not keep) shown on a line over
// the picture for kWarningNs from now; the host writes it on its console too.
void show_warning(Machine& m, std::string line);
// The warnings of a session, one a line, over the picture its program ends
// with, for as long as that stays shown.
void keep_warnings(Machine& m, std::string lines);

}  // namespace platform
