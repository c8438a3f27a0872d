// Directory search, text files and their failures, through the real files of
// a fresh directory.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game_dir.h"
#include "headless/headless_host.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using testing_support::GameDir;

// What one run leaves behind. The code starts at -1 so that an outcome never filled in does not
// look like success.
struct Outcome {
  int code = -1;
  std::vector<std::string> errors;
  std::string console;
};

// The host lives only as long as this call, so its errors and console are copied out before it
// goes. Other results leave the program through variables its lambda captures by reference.
Outcome run_in(const GameDir& dir, const std::function<void()>& program) {
  HeadlessHost host(HeadlessHost::Options{.dir = dir.path()});
  Outcome o;
  o.code = run(host, program);
  o.errors = host.errors;
  o.console = host.console;
  return o;
}

// The first `count` lines of a param.dat holding these bytes.
std::vector<std::string> lines_of(const GameDir& dir, int count) {
  std::vector<std::string> lines;
  const Outcome o = run_in(dir, [&] {
    TEXT f;
    ASSIGN(f, "param.dat");
    RESET(f);
    // Each pass adds an empty string and lets READLN fill it in place. The reference is used
    // before the next emplace_back, so growth of the vector cannot leave it dangling.
    for (int i = 0; i < count; ++i) READLN(f, lines.emplace_back());
    CLOSE(f);
  });
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.errors.empty());
  return lines;
}

std::string first_line(std::string_view bytes) {
  GameDir dir(false);
  dir.write("param.dat", bytes);
  return lines_of(dir, 1).at(0);
}

TEST(FirstLine, AsTheGameReadsIt) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes, line;
  };
  // A line ends at a carriage return, at the 0x1A mark or at the end of the file; a line feed
  // alone does not end it, so "4\n" keeps its line feed. Of 300 characters before the carriage
  // return only the first 255 are kept, while 200 come through whole.
  const Case cases[] = {
      {"4", "4"},
      {"4\r\n", "4"},
      {"4\n", "4\n"},
      {"4\x1a", "4"},
      {" 4", " 4"},
      {"4 ", "4 "},
      {"44", "44"},
      {"", ""},
      {"\r\n4", ""},
      {"\x1a"
       "4",
       ""},
      {"4\x1a\r", "4"},
      {"4\0"s, "4\0"s},
      {std::string(255, 'x') + "y", std::string(255, 'x')},
      {std::string(300, 'x') + "\r", std::string(255, 'x')},
      {std::string(200, 'x') + "\r", std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)));
    EXPECT_EQ(first_line(c.bytes), c.line);
  }
}

TEST(FirstLine, OfALargeFileWithoutLineEnd) {
  GameDir dir(false);
  // 10 << 20 is 10485760 bytes, with no line end among them.
  dir.write("param.dat", std::string(10 << 20, '5'));
  EXPECT_EQ(lines_of(dir, 1).at(0), std::string(255, '5'));
}

TEST(FirstLine, OfAnEndlessFileReadsOnlyWhatTheLineNeeds) {
  GameDir dir(false);
  // The device gives zero bytes without end and never a carriage return. A READLN that skipped the
  // rest of a long line before returning, or a RESET that loaded the whole file, would never
  // finish here.
  fs::create_symlink("/dev/zero", dir / "param.dat");
  EXPECT_EQ(lines_of(dir, 1).at(0), std::string(255, '\0'));
}

TEST(Lines, FollowOneAnother) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // An expected "" at the end of a list checks that READLN past the end gives an empty line and no
  // error. With the mark among the skipped characters, the next line is empty too, since nothing
  // after the mark counts. In the case across two reads the carriage return is byte 128 and the
  // line feed byte 129, so a reader taking 128 bytes at a time gets them apart and must still drop
  // the line feed.
  const Case cases[] = {
      {"carriage return and line feed", "a\r\nb\r\n", {"a", "b", ""}},
      {"a line feed alone is part of the line", "a\n\rb", {"a\n", "b"}},
      {"only one line feed belongs to the line end", "a\r\n\nb", {"a", "\nb"}},
      {"an empty line between", "a\r\rb", {"a", "", "b"}},
      {"nothing after the end-of-file mark",
       "a\x1a"
       "b\rc",
       {"a", "", ""}},
      {"the rest of a long line is skipped",
       std::string(300, 'x') + "\r\nnext",
       {std::string(255, 'x'), "next"}},
      {"a line of exactly 255",
       std::string(255, 'x') + "\r\nnext",
       {std::string(255, 'x'), "next"}},
      {"the mark within the skipped rest",
       std::string(260, 'x') + "\x1a"
                               "next\r",
       {std::string(255, 'x'), ""}},
      {"a line end across two reads",
       std::string(127, 'a') + "\r\nb",
       {std::string(127, 'a'), "b"}},
      {"past the end", "a", {"a", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir(false);
    dir.write("param.dat", c.bytes);
    // The number of expected lines is also the number of READLN calls, so adding an entry to a
    // case makes it read further.
    EXPECT_EQ(lines_of(dir, static_cast<int>(c.lines.size())), c.lines);
  }
}

TEST(Rewrite, CreatesOrTruncatesAndWritesEachCharacter) {
  GameDir dir(false);
  // Both passes share one directory. The first finds no file, so REWRITE has to create it; the
  // second finds "12345", and without truncation the result would be "42345".
  for (const char* before : {"", "12345"}) {
    SCOPED_TRACE(before);
    if (*before != '\0') dir.write("param.dat", before);
    const Outcome o = run_in(dir, [] {
      TEXT f;
      ASSIGN(f, "param.dat");
      REWRITE(f);
      WRITE(f, '4');
      CLOSE(f);
    });
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(dir.read("param.dat"), "4");
  }
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the expected permissions are 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(dir / "param.dat").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST(Rewrite, WritesAtOnce) {
  GameDir dir(false);
  std::string seen;
  const Outcome o = run_in(dir, [&] {
    TEXT f;
    ASSIGN(f, "param.dat");
    REWRITE(f);
    WRITE(f, '3');
    // Reading inside the program is the point: after the run the byte would be there even if WRITE
    // had held it back until CLOSE.
    seen = dir.read("param.dat");  // before CLOSE
    CLOSE(f);
  });
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(seen, "3");
}

// A file opened for writing is handed to the host once it is closed, whole,
// before the program goes on; a file only read never is.
TEST(Rewrite, AClosedFileIsTheHostsToKeep) {
  // Records each hand-over by reading the file back from disk during the call. If the host were
  // told before all bytes were written, the recorded text would be short.
  struct KeepingHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    std::vector<std::string> kept;  // the file's name and bytes at each hand-over
    void file_written(const fs::path& file) override {
      std::string bytes;
      if (FILE* in = std::fopen(file.c_str(), "rb")) {
        // The int keeps EOF apart from the byte 0xFF; in a char the two could be confused.
        for (int c; (c = std::fgetc(in)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(in);
      }
      kept.push_back(file.filename().string() + "=" + bytes);
    }
  };
  GameDir dir(false);
  dir.write("other.txt", "x");
  KeepingHost host(HeadlessHost::Options{.dir = dir.path()});
  std::vector<std::size_t> seen;  // hand-overs so far, at each step of the program
  const int code = run(host, [&] {
    TEXT f, g;
    ASSIGN(g, "other.txt");
    RESET(g);
    CLOSE(g);
    seen.push_back(host.kept.size());
    ASSIGN(f, "param.dat");
    REWRITE(f);
    WRITE(f, '4');
    seen.push_back(host.kept.size());
    CLOSE(f);
    seen.push_back(host.kept.size());
    REWRITE(f);
    WRITE(f, '5');
    RESET(f);  // reopening closes it
    seen.push_back(host.kept.size());
    // This closes a file that RESET opened for reading, so it must not add a third hand-over.
    CLOSE(f);
  });
  EXPECT_EQ(code, 0);
  // None after closing the file that was only read, none while param.dat is still open, one after
  // CLOSE, and two once RESET has closed the rewritten file.
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0, 1, 2}));
  EXPECT_EQ(host.kept, (std::vector<std::string>{"param.dat=4", "param.dat=5"}));
}

TEST(FindFirst, FindsEveryKindOfEntryWithAnyFile) {
  struct Case {
    const char* what;
    std::function<void(const GameDir&)> make;
    int error;            // with ANYFILE
    int error_plain = 0;  // with no attribute bits: ordinary entries only
  };
  // Error 2 means no entry has the name; 18 means there is one, but the mask does not admit it. A
  // link to a device needs more than an ordinary file does, as the device itself would, while a
  // link to nowhere still counts as an ordinary entry.
  const Case cases[] = {
      {"a file", [](const GameDir& d) { d.write("param.dat", "4"); }, 0, 0},
      {"a directory", [](const GameDir& d) { fs::create_directory(d / "param.dat"); }, 0, 18},
      {"a dangling link", [](const GameDir& d) { fs::create_symlink("nowhere", d / "param.dat"); },
       0, 0},
      {"a link to a device",
       [](const GameDir& d) { fs::create_symlink("/dev/full", d / "param.dat"); }, 0, 18},
      {"a file without any permission",
       [](const GameDir& d) {
         // The content has to be written before the permissions go. The search must still succeed,
         // as it needs the directory's permissions and not the file's.
         d.write("param.dat", "4");
         fs::permissions(d / "param.dat", fs::perms::none);
       },
       0, 0},
      {"nothing", [](const GameDir&) {}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir(false);
    c.make(dir);
    // Neither value is a result the cases expect, so a search that never ran cannot pass for one
    // that succeeded.
    int error = -1, error_plain = -1;
    SEARCHREC rec;
    const Outcome o = run_in(dir, [&] {
      FINDFIRST("param.dat", ANYFILE, rec);
      error = DOSERROR();
      // A second record keeps the result of the ANYFILE search in rec for the name check after the
      // run.
      SEARCHREC plain;
      FINDFIRST("param.dat", 0, plain);
      error_plain = DOSERROR();
    });
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error_plain, c.error_plain);
    if (c.error == 0) {
      EXPECT_EQ(rec.name, "param.dat");
    }
  }
}

TEST(FindFirst, AHiddenEntryNeedsTheHiddenBit) {
  GameDir dir(false);
  dir.write(".param.dat", "4");
  std::vector<int> errors;
  SEARCHREC rec;
  run_in(dir, [&] {
    // The elements of a braced list in a range-for must share one type, so the zero is spelled as
    // std::uint8_t; a plain 0 would not compile.
    for (std::uint8_t mask : {ANYFILE, HIDDEN, std::uint8_t{0}, DIRECTORY}) {
      FINDFIRST(".param.dat", mask, rec);
      errors.push_back(DOSERROR());
    }
    FINDFIRST("param.dat", ANYFILE, rec);  // a search that fails, then one that succeeds
    errors.push_back(DOSERROR());
    FINDFIRST(".param.dat", ANYFILE, rec);
    errors.push_back(DOSERROR());
  });
  // ANYFILE and HIDDEN find the entry; 0 and DIRECTORY give 18. The last pair, 2 then 0, shows
  // that a successful search clears the error left by a failed one.
  EXPECT_EQ(errors, (std::vector<int>{0, 0, 18, 18, 2, 0}));
  EXPECT_NE(rec.attr & HIDDEN, 0);
}

// One way to fail: make prepares the directory, program receives f already assigned to file, and
// code and reason are the exit code and message expected.
struct Failure {
  const char* what;
  std::function<void(const GameDir&)> make;
  std::function<void(TEXT&)> program;
  int code;
  const char* reason;
  const char* file = "param.dat";
};

// The codes are the system's own error numbers on Linux: 2 ENOENT, 9 EBADF, 21 EISDIR, 28 ENOSPC.
// The reasons are the matching system texts, so number and text have to change together.
const Failure kFailures[] = {
    {"reading a directory", [](const GameDir& d) { fs::create_directory(d / "param.dat"); },
     [](TEXT& f) {
       RESET(f);
       std::string line;
       READLN(f, line);
     },
     21, "Is a directory"},
    {"opening a missing file", [](const GameDir&) {}, [](TEXT& f) { RESET(f); }, 2,
     "No such file or directory"},
    {"writing to a full disk",
     [](const GameDir& d) { fs::create_symlink("/dev/full", d / "param.dat"); },
     [](TEXT& f) {
       REWRITE(f);
       // /dev/full can be opened but refuses every write. The program has no CLOSE, so the error
       // must come out of WRITE itself.
       WRITE(f, '3');
     },
     28, "No space left on device"},
    {"creating over a directory", [](const GameDir& d) { fs::create_directory(d / "param.dat"); },
     [](TEXT& f) { REWRITE(f); }, 21, "Is a directory"},
    {"creating in a missing directory", [](const GameDir&) {}, [](TEXT& f) { REWRITE(f); }, 2,
     "No such file or directory", "missing/param.dat"},
    {"closing a file never opened", [](const GameDir&) {}, [](TEXT& f) { CLOSE(f); }, 9,
     "Bad file descriptor"},
    {"closing twice", [](const GameDir& d) { d.write("param.dat", "4"); },
     [](TEXT& f) {
       RESET(f);
       CLOSE(f);
       CLOSE(f);
     },
     9, "Bad file descriptor"},
    {"reading a file opened for writing", [](const GameDir&) {},
     [](TEXT& f) {
       REWRITE(f);
       std::string line;
       READLN(f, line);
     },
     9, "Bad file descriptor"},
};

TEST(FileFailure, EndsTheProgramWithTheErrorNumberAndOneLine) {
  for (const Failure& c : kFailures) {
    SCOPED_TRACE(c.what);
    GameDir dir(false);
    c.make(dir);
    bool went_on = false;
    const Outcome o = run_in(dir, [&] {
      TEXT f;
      ASSIGN(f, c.file);
      c.program(f);
      // Reached only if the program returns. Staying false shows that the failing call ended the
      // run at once instead of handing back an error the program could ignore.
      went_on = true;
    });
    EXPECT_EQ(o.code, c.code);
    EXPECT_FALSE(went_on);
    // Comparing the whole vector also demands that there is exactly one line. It carries the name
    // as given to ASSIGN, for example "missing/param.dat: No such file or directory".
    EXPECT_EQ(o.errors, std::vector<std::string>{std::string(c.file) + ": " + c.reason});
    EXPECT_EQ(o.console, "");
  }
}

TEST(FileFailure, OpeningAFileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file";
  GameDir dir(false);
  dir.write("param.dat", "4");
  fs::permissions(dir / "param.dat", fs::perms::none);
  const Outcome o = run_in(dir, [] {
    TEXT f;
    ASSIGN(f, "param.dat");
    RESET(f);
  });
  // 13 is EACCES. FINDFIRST does find such a file, so a program that searches first can still end
  // here on RESET.
  EXPECT_EQ(o.code, 13);
  EXPECT_EQ(o.errors, std::vector<std::string>{"param.dat: Permission denied"});
}

// A named pipe, a device or a socket as param.dat: each gives its data or its
// error at once, and nothing waits for another program.
class OtherEnd {
 public:
  // Holds no descriptor, for cases in which no other program has the file open.
  OtherEnd() = default;
  explicit OtherEnd(int fd) : fd_(fd) {}
  // Leaves -1 behind, so only the new owner closes the descriptor. Declaring this move also
  // removes copying, which would close it twice.
  OtherEnd(OtherEnd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  ~OtherEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// ASSERT_* is allowed here because the function returns nothing; the helpers below that return an
// OtherEnd have to use EXPECT_*.
void make_fifo(const GameDir& d) { ASSERT_EQ(::mkfifo((d / "param.dat").c_str(), 0666), 0); }

// Without O_NONBLOCK, opening the pipe with O_RDONLY would wait for a writer, and the test would
// hang before the program had started.
OtherEnd fifo_end(const GameDir& d, int flags) {
  make_fifo(d);
  return OtherEnd(::open((d / "param.dat").c_str(), flags | O_NONBLOCK));
}

OtherEnd socket_at(const GameDir& d) {
  OtherEnd s(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (d / "param.dat").string();
  // The address has a fixed array for the path, and a long temporary directory could overflow it.
  // Strictly less leaves room for the closing zero, which the zeroed addr already holds.
  EXPECT_LT(path.size(), sizeof addr.sun_path);
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  // Binding is what creates the socket's entry in the directory. Opening that entry as a file
  // gives ENXIO, number 6.
  EXPECT_EQ(::bind(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  return s;
}

TEST(OtherKindsOfFile, NeverWait) {
  struct Case {
    const char* what;
    std::function<OtherEnd(const GameDir&)> make;
    bool write;           // REWRITE and WRITE '3', else RESET and READLN
    int code;             // 0, or the error number
    std::string outcome;  // the line read, the byte the other end reads, or the reason
  };
  const std::string zeros(255, '\0');  // a line is at most 255 characters
  const Case cases[] = {
      {"reading a named pipe that no program writes",
       [](const GameDir& d) {
         make_fifo(d);
         return OtherEnd();
       },
       false, 0, ""},
      {"reading a named pipe holding a line",
       [](const GameDir& d) {
         // O_RDWR holds both ends of the pipe on Linux, so the open needs no partner and the bytes
         // stay in the pipe until the program reads them.
         OtherEnd w = fifo_end(d, O_RDWR);
         EXPECT_EQ(::write(w.fd(), "5\r", 2), 2);
         return w;
       },
       false, 0, "5"},
      {"reading a named pipe whose writer has not finished its line",
       [](const GameDir& d) {
         // With this writer still open, the empty pipe is not at its end, so a read that does not
         // wait gives EAGAIN, number 11. Without any writer the same read reports the end of the
         // file, hence the empty line in the first case.
         OtherEnd w = fifo_end(d, O_RDWR);
         EXPECT_EQ(::write(w.fd(), "5", 1), 1);
         return w;
       },
       false, 11, "Resource temporarily unavailable"},
      {"writing a named pipe that no program reads",
       [](const GameDir& d) {
         // Opening a pipe only for writing, without waiting, gives ENXIO when nobody has it open
         // for reading.
         make_fifo(d);
         return OtherEnd();
       },
       true, 6, "No such device or address"},
      {"writing a named pipe that a program reads",
       [](const GameDir& d) { return fifo_end(d, O_RDONLY); }, true, 0, "3"},
      {"reading a socket", socket_at, false, 6, "No such device or address"},
      {"writing a socket", socket_at, true, 6, "No such device or address"},
      {"reading /dev/zero",
       [](const GameDir& d) {
         fs::create_symlink("/dev/zero", d / "param.dat");
         return OtherEnd();
       },
       false, 0, zeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir(false);
    // Has to stay alive through the run and the read below: closing it earlier would take away the
    // program's partner and change the case.
    const OtherEnd other = c.make(dir);
    // Differs from every expected line, so the case that expects "" fails if READLN never touches
    // the string.
    std::string line = "unread";
    const Outcome o = run_in(dir, [&] {
      TEXT f;
      ASSIGN(f, "param.dat");
      if (c.write) {
        REWRITE(f);
        WRITE(f, '3');
      } else {
        RESET(f);
        READLN(f, line);
      }
      CLOSE(f);
    });
    EXPECT_EQ(o.code, c.code);
    if (c.code != 0) {
      EXPECT_EQ(o.errors, std::vector<std::string>{"param.dat: " + c.outcome});
    } else if (c.write) {
      char byte = 0;
      // The descriptor is non-blocking, so a missing byte shows up as a failed read and not as a
      // hang.
      EXPECT_EQ(::read(other.fd(), &byte, 1), 1);
      EXPECT_EQ(std::string(1, byte), c.outcome);
    } else {
      EXPECT_EQ(line, c.outcome);
    }
  }
}

}  // namespace
