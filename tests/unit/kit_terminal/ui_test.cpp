#include "kit/terminal/ui.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

struct Streams {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<UI> ui = NewUI(in, out);
};

TEST(UI, OkIsGreenWhenColourIsOn) {
  {
    ScopedColors on(true);
    Streams s;
    s.ui->Ok();
    EXPECT_EQ(s.out.str(), "\x1b[1;32mOK\x1b[0m\n");
  }
  ScopedColors off(false);
  Streams s;
  s.ui->Ok();
  EXPECT_EQ(s.out.str(), "OK\n");
}

TEST(UI, FailedWritesStatusMessageAndEmptyLine) {
  {
    ScopedColors off(false);
    Streams s;
    s.ui->Failed("Need a name or id for the instance");
    EXPECT_EQ(s.out.str(), "FAILED\nNeed a name or id for the instance\n\n");
  }
  ScopedColors on(true);
  Streams s;
  s.ui->Failed("x");
  EXPECT_EQ(s.out.str(), "\x1b[1;31mFAILED\x1b[0m\nx\n\n");
}

TEST(UI, SayAndWarnWriteTextLiterally) {
  ScopedColors on(true);
  Streams s;
  s.ui->Say("Progress: 100%");
  s.ui->Say("%s %d %v");
  s.ui->Warn("careful 50%");
  EXPECT_EQ(s.out.str(), "Progress: 100%\n%s %d %v\n\x1b[1;35mcareful 50%\x1b[0m\n");
  EXPECT_EQ(&s.ui->Writer(), &s.out);
}

TEST(UI, TableWritesToTheUIOutput) {
  ScopedColors off(false);
  Streams s;
  auto table = s.ui->Table({"H"});
  table->Add({"v"});
  table->Print();
  EXPECT_EQ(s.out.str(), "H   \nv   \n");
}

TEST(UI, WithJsonOutputOnlyTheDocumentReachesStandardOutput) {
  ScopedColors off(false);
  std::istringstream in("secret\n");
  std::ostringstream out, err;
  auto ui = NewUI(in, out, &err);
  ui->SetJSONOutput(true);
  ui->Say("Retrieving...");
  ui->Ok();
  ui->Warn("careful");
  auto table = ui->Table({"H"});
  table->Add({"v"});
  table->Print();
  auto answer = ui->AskForPassword("Password");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "secret");
  ui->Failed("broken");
  ui->Document("{}");
  ui->DocumentWriter() << "[]\n";
  ui->Note("note");
  EXPECT_EQ(out.str(), "{}\n[]\n");
  EXPECT_EQ(err.str(),
            "Retrieving...\nOK\ncareful\nH   \nv   \nPassword> \nFAILED\nbroken\n\nnote\n");
  EXPECT_EQ(&ui->Writer(), &err);

  // Without it, everything but notes stays on standard output.
  out.str("");
  err.str("");
  ui->SetJSONOutput(false);
  ui->Say("line");
  ui->Document("{}");
  ui->Note("note");
  EXPECT_EQ(out.str(), "line\n{}\n");
  EXPECT_EQ(err.str(), "note\n");
}

}  // namespace
}  // namespace kit::terminal
