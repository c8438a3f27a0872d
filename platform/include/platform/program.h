// How a program ends: with an exit code, from wherever it is, as a DOS
// program's halt did.
#pragma once

namespace platform {

// Ends the running program with an exit code, unwinding to the host's run.
[[noreturn]] void exit_program(int code);

}  // namespace platform
