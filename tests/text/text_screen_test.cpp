// The text screen's cells as WRITE, WRITELN, TEXTCOLOR, TEXTBACKGROUND and
// CLRSCR leave them: the control codes a PC's teletype acts on, the wrap at
// column 80, the scroll at row 25, the attributes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game_dir.h"
#include "headless/headless_host.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace {

using namespace platform;
using namespace std::string_literals;

// Each call gets a fresh host, so no text, colour or cursor position carries over between
// programs. A nonzero exit is recorded as a failure, but the cells are still returned and checked.
TextCells cells_after(const std::function<void()>& program) {
  HeadlessHost host;
  EXPECT_EQ(run(host, program), 0);
  return host.final_text;
}

std::string line(int i) { return "line " + std::to_string(i); }

// One program and the screen it must leave. Rows and cursor positions count from 0, so the
// cursor's range is 0 to 79 across and 0 to 24 down.
struct Case {
  const char* what;
  std::function<void()> program;
  std::map<int, std::string> rows;  // the rows that must hold text; all others are blank
  int cursor_x, cursor_y;
};

TEST(TextScreen, WritesAtTheCursorAsAPcTeletype) {
  const Case cases[] = {
      {"WRITE goes on where WRITELN ended its row",
       [] {
         WRITE("ab");
         WRITELN("cd");
         WRITE("e");
       },
       {{0, "abcd"}, {1, "e"}},
       1,
       1},
      {"carriage return goes back to column 0 and overwrites",
       [] { WRITE("abcdef\rXY"); },
       {{0, "XYcdef"}},
       2,
       0},
      {"line feed goes down, keeping the column",
       [] { WRITE("ab\ncd"); },
       {{0, "ab"}, {1, "  cd"}},
       4,
       1},
      {"backspace goes back erasing nothing, never past column 0",
       [] { WRITE("\bab\b\bX"); },
       {{0, "Xb"}},
       1,
       0},
      {"backspace stays in its row",
       [] {
         WRITELN("a");
         // The cursor is already at column 0 of row 1, so the backspace does not climb back to the
         // a.
         WRITE("\bz");
       },
       {{0, "a"}, {1, "z"}},
       1,
       1},
      {"bell shows nothing", [] { WRITE("a\ab"); }, {{0, "ab"}}, 2, 0},
      {"other control codes are glyphs",
       [] { WRITE("\t\x01\x1b"s + '\0'); },
       {{0, "\t\x01\x1b"s + '\0'}},
       4,
       0},
      {"the 80th character ends the row",
       [] { WRITE(std::string(80, 'x')); },
       {{0, std::string(80, 'x')}},
       0,
       1},
      {"the 81st goes on in the next row",
       [] { WRITE(std::string(81, 'x')); },
       {{0, std::string(80, 'x')}, {1, "x"}},
       1,
       1},
      {"80 characters and a line end leave an empty row",
       [] {
         // The 80th x has already moved the cursor to row 1; the line end then moves it on to row
         // 2, and row 1 stays empty.
         WRITELN(std::string(80, 'x'));
         WRITE("y");
       },
       {{0, std::string(80, 'x')}, {2, "y"}},
       1,
       2},
      {"the line end after row 25 scrolls",
       [] {
         for (int i = 0; i < 26; ++i) WRITELN(line(i));
       },
       [] {
         std::map<int, std::string> rows;
         for (int y = 0; y < 24; ++y) rows[y] = line(y + 2);
         return rows;
       }(),
       0, 24},
      {"writing the last cell scrolls",
       [] {
         for (int i = 0; i < 24; ++i) WRITELN(line(i));
         WRITE(std::string(80, 'z'));
       },
       [] {
         std::map<int, std::string> rows;
         for (int y = 0; y < 23; ++y) rows[y] = line(y + 1);
         rows[23] = std::string(80, 'z');
         return rows;
       }(),
       0, 24},
      {"a long text wraps and scrolls", [] { WRITE(std::string(80 * 25 + 3, 'w')); },
       [] {
         // Of the 2003 characters, the first 2000 fill the screen and cause one scroll; the other
         // three start the new bottom row.
         std::map<int, std::string> rows;
         for (int y = 0; y < 24; ++y) rows[y] = std::string(80, 'w');
         rows[24] = "www";
         return rows;
       }(),
       3, 24},
      {"CLRSCR clears and sends the cursor home",
       [] {
         WRITELN("abc");
         WRITE("def");
         CLRSCR();
         WRITE("g");
       },
       {{0, "g"}},
       1,
       0},
  };
  for (const Case& c : cases) {
    // All cases share the expectations below, so the trace is what names the failing one.
    SCOPED_TRACE(c.what);
    const TextCells cells = cells_after(c.program);
    for (int y = 0; y < TextCells::kRows; ++y) {
      const auto it = c.rows.find(y);
      // A row missing from the map must read as empty, so text that strays into another row fails
      // too.
      EXPECT_EQ(cells.row(y), it == c.rows.end() ? "" : it->second) << "row " << y;
    }
    EXPECT_EQ(cells.cursor_x, c.cursor_x);
    EXPECT_EQ(cells.cursor_y, c.cursor_y);
  }
}

TEST(TextScreen, TextTakesTheColoursSetBeforeIt) {
  const TextCells cells = cells_after([] {
    WRITE("a");
    TEXTCOLOR(YELLOW);
    TEXTBACKGROUND(BLUE);
    WRITE("b");
    TEXTCOLOR(RED + 128);  // blinking; the background stays
    WRITE("c");
    // Only the low three bits of the colour count: 10 becomes 2. The blink set with the red text
    // stays on, which gives 0xA4.
    TEXTBACKGROUND(LIGHTGREEN);  // no bright backgrounds: green
    WRITE("d");
    // A colour without the 128 turns blinking off again.
    TEXTCOLOR(WHITE);
    WRITE("e");
  });
  EXPECT_EQ(cells.row(0), "abcde");
  // The low four bits are the foreground, the next three the background and the top bit the blink.
  // Yellow (14) on blue (1) is 0x1E; blinking red (4) on blue is 0x80 + 0x10 + 0x04 = 0x94.
  const int expected[] = {0x07, 0x1E, 0x94, 0xA4, 0x2F};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(cells.attr_at(x, 0), expected[x]) << "column " << x;
  EXPECT_EQ(cells.attr_at(5, 0), 0x07) << "unwritten cells keep their colours";
}

TEST(TextScreen, ClearingAndScrollingFillInTheCurrentColours) {
  const TextCells cleared = cells_after([] {
    TEXTBACKGROUND(BLUE);
    TEXTCOLOR(YELLOW);
    CLRSCR();
  });
  // Nothing is written after CLRSCR, so the attributes can only come from the clearing itself.
  for (int y = 0; y < TextCells::kRows; ++y)
    for (int x = 0; x < TextCells::kColumns; ++x) ASSERT_EQ(cleared.attr_at(x, y), 0x1E);

  const TextCells scrolled = cells_after([] {
    // 24 lines bring the cursor to the bottom row without scrolling, so the one scroll happens
    // after red is chosen.
    for (int i = 0; i < 24; ++i) WRITELN(line(i));
    TEXTBACKGROUND(RED);
    WRITELN();
  });
  EXPECT_EQ(scrolled.row(22), line(23));
  for (int x = 0; x < TextCells::kColumns; ++x) {
    // Row 23 is the old bottom row, blank but still 0x07. The row scrolled in is light grey on
    // red, 0x47.
    EXPECT_EQ(scrolled.attr_at(x, 23), 0x07) << "the rows moved up keep theirs";
    EXPECT_EQ(scrolled.attr_at(x, 24), 0x47) << "the new row";
  }
}

// Closing the graphics screen sets the text mode again: the text screen is
// cleared in light grey on black, while the colours the program chose stay its.
TEST(TextScreen, GoingBackToTextModeClearsIt) {
  // Declared before the host, so the directory is removed only after the host is gone.
  testing_support::GameDir dir;
  HeadlessHost host({.dir = dir.path()});
  const int code = run(host, [] {
    TEXTCOLOR(YELLOW);
    WRITELN("before");
    std::int16_t driver = DETECT, mode = 0;
    // A failed ASSERT leaves only this lambda; the checks after run still take place.
    ASSERT_EQ(INITGRAPH(driver, mode, ""), GROK);
    WRITE("while the graphics screen shows");
    CLOSEGRAPH();
    WRITE("after");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(host.final_text.row(0), "after");
  for (int y = 1; y < TextCells::kRows; ++y) EXPECT_EQ(host.final_text.row(y), "") << y;
  // The new text is yellow on black, as chosen before the graphics screen opened, while the
  // untouched cell at column 5 has the mode's own 0x07.
  EXPECT_EQ(host.final_text.attr_at(0, 0), 0x0E);
  EXPECT_EQ(host.final_text.attr_at(5, 0), 0x07);
  EXPECT_EQ(host.final_text.cursor_x, 5);
  // Standard output has every byte, in order.
  EXPECT_EQ(host.console, "before\nwhile the graphics screen showsafter");
}

}  // namespace
