// The browser tests' look at the picture a full compose gives, through the
// observer of the programs of the tests' own module (turtles_web_module with
// an observer, in the tests' site only): the page's script calls
// Module._web_composed() for the whole picture the running program's machine
// shows now, composed afresh as RGBA, to hold the canvas against: its width and
// height as two ints, then the pixels. After a program's end, its last picture;
// null before any.
#pragma once

#include "platform/observer.h"

namespace web_tests {

// The observer, for the module's programs.
platform::Observer* composed();

}  // namespace web_tests
