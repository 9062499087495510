// What is advised is copied from the terminal into a shell. Whatever a queue is called, and
// wherever its printer is, the shell must take it for one word, and it is this very name.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "commands/Remedies.h"
#include "queue/QueueChecks.h"
#include "renderings/StateReasons.h"
#include "tests/support/Run.h"
#include "tests/support/TemporaryFolder.h"

namespace moxsupply::testing {
namespace {

using ::testing::ElementsAre;
using Words = std::vector<std::string>;

const std::vector<std::string> kHostileNames = {
    "a'b;c $(echo x)",
    "'; echo x; '",
    "a\\'b\\",
    "\"$HOME\" `echo x` *",
    "-v",
    "a|b&c>d<e",
    "~",
    "#comment",
    "!!{a,b}[c]",
    "\x1B[2Jgone\x07",
    "a\rb\tc",
    "\u202Eoffice",  // NOLINT(*-bidirectional): what is tried
    "B\u00FCro 2",
    "not\xFFUTF-8",
    "",
    std::string(500, '\''),
};

// The words that a shell takes a command for.
Words typed(const std::string& command) {
  EXPECT_EQ(command.find_first_of("\x1B\x07\r\t"), std::string::npos) << command;
  const Ran ran = run(
      {"/bin/sh", "-c", R"(words() { printf '%s\n' "$@"; }; chmod() { :; }; words )" + command});
  EXPECT_EQ(ran.exitStatus, 0) << command << ran.errors;
  Words words;
  std::istringstream lines(ran.output);
  for (std::string line; std::getline(lines, line);) words.push_back(line);
  return words;
}

// The command between the first and the last of such quotes.
std::string quotedIn(const std::string& advice) {
  const std::size_t begin = advice.find('`') + 1;
  return advice.substr(begin, advice.rfind('`') - begin);
}

class Advice : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, GetParam()); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

INSTANTIATE_TEST_SUITE_P(InALocale, Advice, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& locale) {
                           return std::string(locale.param) == "C" ? "OfAscii" : "OfUtf8";
                         });

TEST_P(Advice, NamesTheVeryQueue) {
  for (const std::string& name : kHostileNames) {
    EXPECT_THAT(typed(commandFor({Remedy::Kind::kExamineQueue, name})),
                ElementsAre("moxsupply", "doctor", name));
    std::istringstream both(commandFor({Remedy::Kind::kEnableQueue, name}));
    for (const std::string kind : {"laser", "inkjet"}) {
      std::string line;
      std::getline(both, line);
      EXPECT_THAT(typed(line.substr(line.find("moxsupply"))),
                  ElementsAre("moxsupply", "enable", name, "--type", kind));
    }
  }
}

TEST_P(Advice, NamesTheVeryPrinter) {
  for (const std::string& name : kHostileNames) {
    Refreshed refreshed;
    refreshed.queue.name = name;
    refreshed.queue.deviceUri = "socket://printer/" + name;
    refreshed.queue.stateReasons = {std::string(kDoesNotAnswer)};
    EXPECT_THAT(typed(quotedIn(checkReport(refreshed).advice)),
                ElementsAre("moxsupply", "levels", "socket://printer/" + name));
    refreshed.queue.stateReasons = {};
    refreshed.wasHeld = true;
    EXPECT_THAT(typed(checkReport(refreshed).advice),
                ElementsAre("lpadmin", "-p", name, "-v",
                            fmt::format("socket://printer/{}?waiteof=false", name)));
  }
}

TEST_P(Advice, HasNoPasswordInIt) {
  Refreshed refreshed;
  refreshed.queue.name = "office";
  refreshed.queue.deviceUri = "socket://jane:w0rd@printer/";
  refreshed.queue.stateReasons = {std::string(kDoesNotAnswer)};
  EXPECT_THAT(typed(quotedIn(checkReport(refreshed).advice)),
              ElementsAre("moxsupply", "levels", "socket://printer/"));
  refreshed.queue.stateReasons = {};
  refreshed.wasHeld = true;
  EXPECT_THAT(typed(checkReport(refreshed).advice),
              ElementsAre("lpadmin", "-p", "office", "-v", "socket://printer/?waiteof=false"));
}

TEST_P(Advice, NamesTheVeryFile) {
  for (const std::string& name : kHostileNames) {
    const TemporaryFolder parent;
    const std::filesystem::path folder = parent.path() / ("x" + name);
    if (folder.filename().string().size() > 255) continue;
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    EXPECT_THAT(typed(checkFilterProgram(folder).advice),
                ElementsAre("chown", "root:root", folder.string()));
  }
}

}  // namespace
}  // namespace moxsupply::testing
