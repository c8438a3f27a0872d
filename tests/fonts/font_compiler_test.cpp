// fontc: from the Hershey text form to a font file the loader takes, glyph for
// glyph; and a clear refusal of sources it cannot read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "font_test_support.h"

namespace {

namespace fs = std::filesystem;
using font_test::Segment;

class FontCompiler : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "turtles-fontc-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs fontc on a source file; its exit code, what it said on stderr.
  int compile_file(const fs::path& source, std::string* said = nullptr) {
    const std::string command = std::string("'") + TURTLES_FONTC + "' '" + source.string() + "' '" +
                                out().string() + "' 2>'" + (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream err(dir_ / "err");
    if (said != nullptr) *said = {std::istreambuf_iterator<char>(err), {}};
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int compile(const std::string& source, std::string* said = nullptr) {
    std::ofstream(dir_ / "in.jhf", std::ios::binary) << source;
    return compile_file(dir_ / "in.jhf", said);
  }
  fs::path out() const { return dir_ / "out.chr"; }

  fs::path dir_;
};

// Three glyphs and a blank; the last record runs on to a second line, the
// second glyph is a single dot.
const char kSource[] =
    "    1  1JZ\n"
    "    2  6LXLFXF RRFR[\n"
    "    3  2NVRR\n"
    "    4  4JZJF\n"
    "ZFZ[\n";

TEST_F(FontCompiler, GlyphsSurviveTheRoundTrip) {
  ASSERT_EQ(compile(kSource), 0);
  const auto font = platform::load_stroke_font(out());
  ASSERT_NE(font, nullptr);

  // In font units from the text's corner: the highest point (F) is the top,
  // each glyph starts at its left bound; '~' is not in the font and moves the
  // pen like the blank.
  const Segment units[] = {
      {0, 0, 12, 0},    {6, 0, 6, 21},    // '!' at 0, 12 wide
      {16, 12, 16, 12},                   // '"' at 12, 8 wide
      {20, 0, 36, 0},   {36, 0, 36, 21},  // '#' at 20, 16 wide
      {68, 0, 80, 0},   {74, 0, 74, 21},  // '~', ' ', then '!' at 68
  };
  const std::string_view text = "!\"#~ !";
  for (const int size : {1, 4, 7}) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    const platform::StrokeScale scale = platform::stroke_scale(size);
    const auto px = [&](int origin, int u) {
      return origin + static_cast<int>(std::lround(u * scale.num / double(scale.den)));
    };
    std::vector<Segment> expected;
    for (const Segment& s : units) {
      expected.push_back({px(50, s.x1), px(60, s.y1), px(50, s.x2), px(60, s.y2)});
    }
    EXPECT_EQ(font_test::segments(*font, size, 50, 60, text), expected);
    EXPECT_EQ(platform::draw_stroke_text(*font, size, 50, 60, text, [](int, int, int, int) {}), 5);
    EXPECT_EQ(platform::stroke_text_width(*font, size, text), px(0, 80));
    EXPECT_EQ(platform::stroke_text_height(*font, size), px(0, 21) + 1);
  }
}

TEST_F(FontCompiler, RefusesSourcesItCannotRead) {
  const struct {
    const char* what;
    std::string source;
  } kBad[] = {
      {"nothing", ""},
      {"short record", "    1  1J\n"},
      {"no count", "    1  xJZ\n"},
      {"fewer pairs than counted", "    1  6LXLFXF RRF\n"},
      {"more pairs than counted", "    1  2LXLFXF\n"},
      {"bounds the wrong way", "    1  1ZJ\n"},
      {"coordinate not printable", "    1  2JZ\tF\n"},
  };
  for (const auto& bad : kBad) {
    SCOPED_TRACE(bad.what);
    std::string said;
    EXPECT_EQ(compile(bad.source, &said), 1);
    EXPECT_EQ(said.rfind("fontc: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(fs::exists(out()));
  }
}

TEST_F(FontCompiler, NamesAMissingSource) {
  std::string said;
  EXPECT_EQ(compile_file(dir_ / "none.jhf", &said), 1);
  EXPECT_NE(said.find("none.jhf"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
