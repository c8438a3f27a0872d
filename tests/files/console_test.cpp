// The text screen: bytes on standard output exactly as written; colours and
// clearing as terminal sequences, only on a terminal.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "headless/headless_host.h"

namespace {

using namespace platform;

// Runs the program under a fresh host and returns what reached the console. The exit code is
// checked here, so a program that ends early is reported as such and not only as a difference in
// text.
std::string console_of(bool terminal, const std::function<void()>& program) {
  HeadlessHost host(HeadlessHost::Options{.terminal = terminal});
  EXPECT_EQ(run(host, program), 0);
  return host.console;
}

TEST(Console, WritesBytesExactlyWithAndWithoutLineEnd) {
  using namespace std::string_literals;
  const std::string out = console_of(false, [] {
    WRITE("Chybi soubor \"param.dat\"");
    WRITE("");
    WRITELN();
    // The s suffix gives the literal its full length. As a plain character pointer it would end at
    // the zero byte, and "c" would never reach WRITELN.
    WRITELN("a\rb\0c"s);
    WRITE("end ");
  });
  EXPECT_EQ(out, "Chybi soubor \"param.dat\"\na\rb\0c\nend "s);
}

TEST(Console, ColoursAndClearingWriteNothingWhenNotATerminal) {
  const std::string out = console_of(false, [] {
    TEXTCOLOR(14);
    WRITE("x");
    TEXTBACKGROUND(1);
    CLRSCR();
    TEXTCOLOR(7);
  });
  EXPECT_EQ(out, "x");
}

// What a terminal makes of the output: SGR colours, erase display, home.
struct Terminal {
  int fg = -1, bg = -1;  // in the PC's colour numbers, -1 the terminal's default
  bool blink = false;
  bool cleared = false;
  std::string text;  // printed since the last clearing

  // Updates the state byte by byte, so it may be fed in several calls if no sequence is split
  // between them. It returns void because ASSERT_* and FAIL leave the function at the first byte
  // they refuse; the caller's own checks still run on the state reached so far.
  void feed(const std::string& bytes) {
    // Red and blue swap places between the two numberings: SGR 31 gives kPc[1] = 4, and SGR 34
    // gives kPc[4] = 1.
    static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // terminal colour -> PC colour
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\x1b') {
        text += bytes[i];
        continue;
      }
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[');
      const std::size_t end = bytes.find_first_of("mJH", i + 2);
      ASSERT_NE(end, std::string::npos);
      const std::string params = bytes.substr(i + 2, end - i - 2);
      const char op = bytes[end];
      // The loop's own increment then steps past the final letter, so no part of the sequence
      // lands in text.
      i = end;
      if (op == 'J') {
        ASSERT_EQ(params, "2");
        cleared = true;
        text.clear();
      } else if (op == 'H') {
        ASSERT_EQ(params, "");
      } else {
        std::size_t at = 0;
        do {
          const std::size_t next = params.find(';', at);
          // Without a further ';' the count is far too large, and substr cuts it at the end.
          // "0;33" gives 0, then 33. An empty parameter makes stoi throw, so a bare ESC[m fails
          // the test.
          const int p = std::stoi(params.substr(at, next - at));
          at = next == std::string::npos ? next : next + 1;
          if (p == 0)
            fg = bg = -1, blink = false;
          else if (p == 5)
            blink = true;
          else if (p == 25)
            blink = false;
          else if (p >= 30 && p <= 37)
            fg = kPc[p - 30];
          else if (p >= 90 && p <= 97)
            fg = kPc[p - 90] + 8;
          else if (p >= 40 && p <= 47)
            bg = kPc[p - 40];
          else
            FAIL() << "unexpected SGR " << p;
        } while (at != std::string::npos);
      }
    }
  }
};

TEST(Console, OnATerminalColoursAndClearingAreControlSequences) {
  struct Case {
    const char* what;
    std::function<void()> program;
    int fg, bg;
    bool blink, cleared;
    const char* text;
  };
  // Here -1 means the program left that colour alone. TEXTBACKGROUND(9) must come out as 1, which
  // is 9 without its bright bit 8.
  const Case cases[] = {
      {"setup's closing",
       [] {
         TEXTCOLOR(14);
         TEXTBACKGROUND(1);
         WRITE("x");
         TEXTCOLOR(7);
         TEXTBACKGROUND(0);
         CLRSCR();
       },
       7, 0, false, true, ""},
      {"bright colours",
       [] {
         TEXTCOLOR(12);
         WRITE("y");
       },
       12, -1, false, false, "y"},
      {"each dark colour",
       [] {
         TEXTCOLOR(3);
         TEXTBACKGROUND(6);
       },
       3, 6, false, false, ""},
      {"blinking", [] { TEXTCOLOR(128 + 9); }, 9, -1, true, false, ""},
      {"blinking ends",
       [] {
         TEXTCOLOR(128 + 9);
         // Adding 128 asks for blinking, so a plain colour must also switch it off, not just
         // change the foreground.
         TEXTCOLOR(2);
       },
       2, -1, false, false, ""},
      {"the background has no bright colours", [] { TEXTBACKGROUND(9); }, -1, 1, false, false, ""},
      {"text after clearing stays",
       [] {
         WRITE("a");
         CLRSCR();
         WRITELN("b");
       },
       -1, -1, false, true, "b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal t;
    t.feed(console_of(true, c.program));
    EXPECT_EQ(t.fg, c.fg);
    EXPECT_EQ(t.bg, c.bg);
    EXPECT_EQ(t.blink, c.blink);
    EXPECT_EQ(t.cleared, c.cleared);
    EXPECT_EQ(t.text, c.text);
  }
}

}  // namespace
