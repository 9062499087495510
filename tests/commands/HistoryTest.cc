// `moxsupply history` as people use it.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Run.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TextFile.h"

namespace moxsupply::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// A reading of one toner.
Json reading(const std::string& time, const std::string& printer, int level) {
  return {{"time", time},
          {"printer", printer},
          {"supplies",
           {{{"number", 1},
             {"name", "Black Toner Cartridge"},
             {"type", "toner"},
             {"color", "Black"},
             {"level", level},
             {"status", "ok"}}}}};
}

std::vector<Json> linesOf(const std::string& output) {
  std::vector<Json> lines;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
  return lines;
}

class History : public ::testing::Test {
 protected:
  Ran history(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    arguments.insert(arguments.begin(), {MOXSUPPLY_PROGRAM, "history"});
    environment.insert(environment.end(), {"LC_ALL=C.UTF-8", "STATE_DIRECTORY=", "XDG_STATE_HOME=",
                                           "HOME=" + mFolder.path().string()});
    return run(arguments, environment);
  }

  Ran add(const std::string& lines) {
    write(mFile, lines);
    return history({"add", "--store", mStore, mFile});
  }
  std::vector<Json> shown(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"show", "--store", mStore});
    const Ran ran = history(arguments);
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.errors, "");
    return linesOf(ran.output);
  }

  void expectAdded(const std::vector<Json>& readings) {
    std::string lines;
    for (const Json& reading : readings) lines += reading.dump() + '\n';
    const Ran ran = add(lines);
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.output + ran.errors, "");
  }
  // That a line is wrong, and why.
  void expectRefused(const std::string& lines, const std::string& why) {
    const auto before = fs::exists(mStore) ? shown() : std::vector<Json>();
    const Ran ran = add(lines);
    EXPECT_EQ(ran.exitStatus, 2);
    EXPECT_EQ(ran.output, "");
    EXPECT_THAT(ran.errors,
                AllOf(StartsWith("moxsupply history: " + mFile + ": " + why), EndsWith("\n")));
    EXPECT_EQ(shown(), before);
  }

  TemporaryFolder mFolder;
  std::string mStore = mFolder.path() / "store.sqlite";
  std::string mFile = mFolder.path() / "readings";
};

const Json kFirst = reading("2026-11-21T08:00:00Z", "socket://192.0.2.7", 62);
const Json kSecond = reading("2026-11-21T09:00:00.250Z", "socket://192.0.2.8", 40);
const Json kThird = reading("2026-11-22T08:00:00+00:00", "socket://192.0.2.7", 5);

TEST_F(History, GivesBackWhatItWasGiven) {
  expectAdded({kFirst, kThird, kSecond});
  EXPECT_THAT(shown(), ElementsAre(kFirst, kSecond, kThird));
  EXPECT_THAT(shown({"192.0.2.7:9100/"}), ElementsAre(kFirst, kThird));
  EXPECT_THAT(shown({"--since", "2026-11-21T09:00:00.25Z"}), ElementsAre(kSecond, kThird));
  EXPECT_THAT(shown({"socket://192.0.2.8", "--since", "2026-11-21T09:00:01Z"}), IsEmpty());
}

TEST_F(History, GivesBackEveryDigitAndWhatItDoesNotUnderstand) {
  const std::string members =
      R"("x":{"b":[1.10,1e400,-0,123456789012345678901234567890],"a":"\u00e4\u202e"})";
  std::string line = kFirst.dump();
  line.insert(line.size() - 1, "," + members);
  EXPECT_EQ(add(line + '\n').exitStatus, 0);
  const Ran ran = history({"show", "--store", mStore, "--format", "json"});
  EXPECT_THAT(ran.output, HasSubstr(R"({"a":"\u00e4\u202e","b":[1.10,1e400,-0,)"
                                    "123456789012345678901234567890]}"));
}

TEST_F(History, TakesStandardInputAndPassesBlankLinesBy) {
  write(mFile, "\n  \t\r\n" + kFirst.dump() + "\r\n\n" + kSecond.dump());
  for (const std::string how : {"< ", "| "}) {
    const std::string command = how == "< " ? R"("$0" history add --store "$1" < "$2")"
                                            : R"(cat "$2" | "$0" history add --store "$1" -)";
    EXPECT_EQ(run({"/bin/sh", "-c", command, MOXSUPPLY_PROGRAM, mStore, mFile}).exitStatus, 0);
    EXPECT_THAT(shown(), SizeIs(2));
  }
}

TEST_F(History, DoesNotLockTheStoreWhileItWaitsForReadings) {
  expectAdded({kFirst});
  write(mFile, kSecond.dump());
  // The first is given one reading, and waits for more until the second has written.
  const Ran ran = run({"/bin/sh", "-c",
                       R"(( echo "$3"; timeout 10 "$0" history add --store "$1" "$2"
                            echo $? >"$2.status" ) | "$0" history add --store "$1")",
                       MOXSUPPLY_PROGRAM, mStore, mFile, kThird.dump()});
  EXPECT_EQ(ran.exitStatus, 0);
  EXPECT_EQ(contentOf(mFile + ".status"), "0\n");
  EXPECT_THAT(shown(), SizeIs(3));
}

TEST_F(History, AddsAReadingOnce) {
  expectAdded({kFirst, kSecond});
  expectAdded({kSecond, kFirst});
  EXPECT_THAT(shown(), SizeIs(2));
}

TEST_F(History, NamesTheLineThatIsWrongAndStoresNothingThen) {
  const std::string first = kFirst.dump() + '\n';
  expectRefused(first + "\n{\"time\"}\n", "line 3: column ");
  Json wrong = kSecond;
  wrong["supplies"][0]["level"] = 101;
  expectRefused(first + wrong.dump(),
                "line 2: /supplies/0/level: expected a whole number from 0 to 100, not 101\n");
  expectAdded({kFirst});
  expectRefused(kSecond.dump() + '\n' + reading("2026-11-21T07:00:00Z", "192.0.2.7", 62).dump(),
                "line 2: expected a time after 2026-11-21T08:00:00Z, that of this printer's last "
                "reading, not 2026-11-21T07:00:00Z\n");
  expectRefused(reading("2026-11-21T08:00:00Z", "192.0.2.7", 61).dump(),
                "line 1: expected one reading of 2026-11-21T08:00:00Z; another one of this printer "
                "and this time is there already\n");
  expectRefused(std::string((1 << 20) + 1, ' ') + "\n" + first,
                "line 1: expected a line of at most 1048576 bytes\n");
}

TEST_F(History, KeepsNoPassword) {
  expectAdded({reading("2026-11-21T08:00:00Z", "socket://jane:secret@192.0.2.7:9100/", 62)});
  EXPECT_THAT(shown(), ElementsAre(kFirst));
  EXPECT_THAT(contentOf(mStore), Not(HasSubstr("secret")));
}

TEST_F(History, TellsEventsInTheOrderOfTime) {
  expectAdded({kFirst, kThird, reading("2026-11-23T08:00:00Z", "192.0.2.7", 100), kSecond,
               reading("2026-11-22T20:00:00Z", "192.0.2.8", 0)});
  const auto events = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"events", "--store", mStore});
    std::vector<std::string> lines;
    for (const Json& event : linesOf(history(arguments).output)) {
      EXPECT_EQ(event.size(), 5U);
      EXPECT_NE(event.at("because"), "");
      lines.push_back(fmt::format("{} {} {} {}", event.at("time").get<std::string>(),
                                  event.at("printer").get<std::string>().back(),
                                  event.at("supply").get<int>(),
                                  event.at("event").get<std::string>()));
    }
    return lines;
  };
  EXPECT_THAT(events({}),
              ElementsAre("2026-11-22T08:00:00+00:00 7 1 low", "2026-11-22T20:00:00Z 8 1 low",
                          "2026-11-22T20:00:00Z 8 1 empty", "2026-11-23T08:00:00Z 7 1 replaced"));
  EXPECT_THAT(events({"--since", "2026-11-23T00:00:00Z"}),
              ElementsAre("2026-11-23T08:00:00Z 7 1 replaced"));
  EXPECT_THAT(events({"socket://192.0.2.7", "--low", "4"}),
              ElementsAre("2026-11-23T08:00:00Z 7 1 replaced"));
  EXPECT_THAT(events({"--low", "62", "192.0.2.7"}),
              ElementsAre("2026-11-21T08:00:00Z 7 1 low", "2026-11-23T08:00:00Z 7 1 replaced"));
}

TEST_F(History, ShowsTablesThatATerminalMayHave) {
  Json hostile = kFirst;
  hostile["printer"] = "socket://h/\u202e\u202c";
  hostile["supplies"][0]["name"] = "Black\x1B[31m\nToner";
  hostile["supplies"][0]["serial"] = "A";
  Json replaced = hostile;
  replaced["time"] = "2026-11-22T08:00:00Z";
  replaced["supplies"][0]["serial"] = "\x1B[0m";
  expectAdded({hostile, replaced});
  for (const auto* action : {"show", "events"}) {
    const Ran ran = history({action, "--store", mStore, "--format", "table"});
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_THAT(ran.output, AllOf(Not(HasSubstr("\x1B")), Not(HasSubstr("\xE2\x80"))));
    EXPECT_EQ(std::ranges::count(ran.output, '\n'), *action == 's' ? 2 : 1);
  }
}

TEST_F(History, HasTwoBlanksBehindANameThatIsTooLongForItsColumn) {
  Json here = kFirst;
  here["printer"] = "socket://a-printer-with-a-long-name:9101";
  Json replaced = here;
  replaced["time"] = "2026-11-22T08:00:00Z";
  here["supplies"][0]["serial"] = "A";
  replaced["supplies"][0]["serial"] = "B";
  expectAdded({here, replaced});
  const Ran ran = history({"events", "--store", mStore, "--format", "table"});
  EXPECT_THAT(ran.output, HasSubstr("long-name:9101    1  replaced  "));
}

TEST_F(History, IsKeptWhereTheServiceOrTheUserHasItsState) {
  write(mFile, kFirst.dump());
  const std::string folder = mFolder.path();
  const auto places = std::to_array<std::pair<std::string, std::string>>(
      {{"HOME=" + folder, folder + "/.local/state/moxsupply/history.sqlite"},
       {"XDG_STATE_HOME=" + folder + "/xdg", folder + "/xdg/moxsupply/history.sqlite"},
       {"STATE_DIRECTORY=" + folder + "/service:/nowhere", folder + "/service/history.sqlite"}});
  std::vector<std::string> environment;
  for (const auto& [variable, store] : places) {
    environment.push_back(variable);
    const auto withFile = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(),
                       {"/usr/bin/env", "-u", "STATE_DIRECTORY", "-u", "XDG_STATE_HOME"});
      return run(arguments);
    };
    std::vector<std::string> command = environment;
    command.insert(command.end(), {MOXSUPPLY_PROGRAM, "history", "add", mFile});
    EXPECT_EQ(withFile(command).exitStatus, 0) << variable;
    EXPECT_TRUE(fs::exists(store)) << store;
    command = environment;
    command.insert(command.end(), {MOXSUPPLY_PROGRAM, "history", "show"});
    const Ran ran = withFile(command);
    EXPECT_EQ(linesOf(ran.output), std::vector<Json>{kFirst});
    EXPECT_EQ(ran.errors, "moxsupply history: reading " + store + '\n');
  }
}

TEST_F(History, SaysInOneLineWhyAStoreCannotBeUsed) {
  const auto expectUnusable = [&](const std::string& why) {
    write(mFile, kFirst.dump());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"add", "--store", mStore, mFile},
          {"show", "--store", mStore},
          {"events", "--store", mStore}}) {
      const Ran ran = history(command);
      EXPECT_EQ(ran.exitStatus, 1);
      EXPECT_EQ(ran.output, "");
      EXPECT_EQ(ran.errors, "moxsupply history: " + mStore + why + '\n');
    }
  };
  write(mStore,
        "This is no store, and is left as it is, however often it is read or written to.\n"
        "It has more than a hundred bytes, which is what a database begins with.\n");
  const std::string before = contentOf(mStore);
  expectUnusable(" is damaged, or no history (file is not a database)");
  EXPECT_EQ(contentOf(mStore), before);
  fs::remove(mStore);
  EXPECT_EQ(history({"show", "--store", mStore}).errors,
            "moxsupply history: there is no history at " + mStore + '\n');
  fs::create_directory(mStore);
  expectUnusable(" is no history: it is no regular file");
}

TEST_F(History, EndsWith2WhereArgumentsAreWrong) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"forget"},
      {"add", "--since", "2026-11-21T08:00:00Z"},
      {"add", "--format", "json"},
      {"add", "--low", "5"},
      {"add", "/no/such/file"},
      {"add", mFolder.path()},
      {"add", "--store", ""},
      {"show", "--low", "5"},
      {"show", "--since", "yesterday"},
      {"show", "--format", "xml"},
      {"show", "one", "two"},
      {"show", "no printer"},
      {"events", "--low", "101"},
      {"events", "--low", "-1"},
  };
  for (const auto& arguments : wrong) {
    const Ran ran = history(arguments);
    EXPECT_EQ(ran.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_THAT(ran.errors, StartsWith("moxsupply history: "));
  }
}

}  // namespace
}  // namespace moxsupply::testing
