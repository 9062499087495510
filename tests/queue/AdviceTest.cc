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
#include "queue/OpenQueue.h"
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
  const Ran ran =
      run({"/bin/sh", "-c", R"(words() { printf '%s\n' "$@"; }; sudo() { :; }; words )" + command});
  EXPECT_EQ(ran.exitStatus, 0) << command << ran.errors;
  Words words;
  std::istringstream lines(ran.output);
  for (std::string line; std::getline(lines, line);) words.push_back(line);
  return words;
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
    EXPECT_THAT(typed(commandFor({.kind = Remedy::Kind::kExamineQueue, .subject = name})),
                ElementsAre("moxsupply", "doctor", name));
    EXPECT_THAT(typed(commandFor({.kind = Remedy::Kind::kEnableQueue,
                                  .subject = name,
                                  .type = "inkjet",
                                  .timeout = 4,
                                  .deadline = 90})),
                ElementsAre("sudo", "moxsupply", "enable", name, "--type", "inkjet", "--timeout",
                            "4", "--deadline", "90"));
    std::istringstream both(commandFor({.kind = Remedy::Kind::kEnableQueue, .subject = name}));
    for (const std::string kind : {"laser", "inkjet"}) {
      std::string line;
      std::getline(both, line);
      EXPECT_THAT(typed(line.substr(line.find("sudo"))),
                  ElementsAre("sudo", "moxsupply", "enable", name, "--type", kind));
    }
    EXPECT_THAT(typed(asAdministrator("cupsenable {}", name)),
                ElementsAre("sudo", "/usr/sbin/cupsenable", name));
  }
}

TEST_P(Advice, NamesTheVeryPrinter) {
  for (const std::string& name : kHostileNames) {
    const std::string uri = "socket://printer/" + name;
    EXPECT_THAT(typed(commandFor({.kind = Remedy::Kind::kAskPatiently, .subject = uri})),
                ElementsAre("moxsupply", "levels", uri, "--timeout", "15", "--deadline", "180"));
    EXPECT_THAT(
        typed(commandFor({.kind = Remedy::Kind::kRecordPrinter, .subject = uri, .type = "laser"})),
        ElementsAre("moxsupply", "levels", uri, "--type", "laser", "--record", "printer.transcript",
                    "--redact"));
    EXPECT_THAT(
        typed(commandFor({.kind = Remedy::Kind::kAskPatiently, .subject = "usb://" + name})),
        ElementsAre("sudo", "moxsupply", "levels", "usb://" + name, "--timeout", "15", "--deadline",
                    "180"));
    Refreshed refreshed;
    refreshed.queue.name = name;
    refreshed.queue.deviceUri = uri;
    refreshed.wasHeld = true;
    EXPECT_THAT(typed(checkReport(refreshed).command),
                ElementsAre("sudo", "/usr/sbin/lpadmin", "-p", name, "-v",
                            fmt::format("{}?waiteof=false", uri)));
  }
}

// A printer that was found on the network names itself.
TEST_P(Advice, ExplainsAPrinterThatIsNoQueue) {
  for (const std::string& name : kHostileNames) {
    const Problem problem = foundOnTheNetwork(name, "dnssd://" + name + "._ipp._tcp.local/");
    EXPECT_TRUE(problem.isMisuse);
    EXPECT_NE(problem.what.find("found on the network, no queue of this print server"),
              std::string::npos)
        << problem.what;
    EXPECT_THAT(typed(problem.command),
                ElementsAre("sudo", "/usr/sbin/lpadmin", "-p", name, "-E", "-v",
                            "dnssd://" + name + "._ipp._tcp.local/", "-m", "everywhere"));
  }
}

TEST_P(Advice, HasNoPasswordInIt) {
  Refreshed refreshed;
  refreshed.queue.name = "office";
  refreshed.queue.deviceUri = "socket://jane:w0rd@printer/";
  refreshed.wasHeld = true;
  EXPECT_THAT(typed(checkReport(refreshed).command),
              ElementsAre("sudo", "/usr/sbin/lpadmin", "-p", "office", "-v",
                          "socket://printer/?waiteof=false"));
}

TEST_P(Advice, NamesTheVeryFile) {
  for (const std::string& name : kHostileNames) {
    const TemporaryFolder parent;
    const std::filesystem::path folder = parent.path() / ("x" + name);
    if (folder.filename().string().size() > 255) continue;
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0777));
    EXPECT_THAT(typed(checkFilterProgram(folder).command),
                ElementsAre("sudo", "chown", "root:root", folder.string()));
  }
}

}  // namespace
}  // namespace moxsupply::testing
